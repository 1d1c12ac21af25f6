#!/usr/bin/env python3
"""Seeded invoice data for the benchmarks and fault tests.

  gen_data.py db PATH N      fill the database at PATH with N invoices (and
                             their customers) in one transaction
  gen_data.py calls N        print N `save_invoice` calls for the invoke tool
  gen_data.py sql N          print the statements those calls make the
                             service run (the invoice INSERT, the customer
                             lookup, the customer INSERT for a new name), each
                             in autocommit, for the sqlite3 shell

The same seed gives the same invoices in every mode, so a benchmark and its
reference work on identical rows.  Items are stored as the page stores them:
a JSON array of {description, qty, price} where qty and price are the texts
the user typed.
"""
import json
import random
import sqlite3
import sys

SEED = 20240601

FIRST = ("Ann Ben Carla Dmitri Elena Farid Grace Hugo Ines Jonas Keiko Liam "
         "Maya Noor Oscar Priya Quinn Rosa Sven Tariq Uma Victor Wen Yara Zoe "
         "Aoife Bjorn Chiara Diego Emeka").split()
LAST = ("Lee Novak Okafor Schmidt Rossi Tanaka Haddad Kowalski Moreau Silva "
        "Jensen Dubois Nguyen O'Brien Petrov Garcia Müller Lindqvist Costa "
        "Fischer Ahmed Kim Walsh Bauer Horvat").split()
COMPANY = ("Harbor Bakery|Northwind Plumbing|Blue Fern Studio|Oak & Iron "
           "Carpentry|Quayside Dental|Kettle Hill Farm|Summit Legal, LLP|"
           "Brightside Cleaning|Copperleaf Café|Redline Auto Repair|"
           "Meadow Vet Clinic|Pixel Forge|Stonegate Realty|Lumen Electric|"
           "Tidewater Marine").split("|")
STREETS = ("Main St|Elm Avenue|Harbour Road|Station Lane|Mill Street|"
           "Church Road|Park Way|Bridge Street").split("|")
CITIES = ("Springfield, IL 62704|Leeds LS1 4AP|Cork T12 X2F1|Austin, TX 78701|"
          "Lyon 69002|Toronto, ON M5V 2T6").split("|")
SERVICES = [("Website design", 450, 2500), ("Logo design", 150, 900),
            ("Consulting (hourly)", 60, 180), ("Plumbing repair", 80, 400),
            ("Annual maintenance plan", 200, 1200), ("Copper pipe 15mm (m)", 3, 12),
            ("Labour, hourly", 35, 95), ("Deep cleaning, 3-bed house", 120, 260),
            ("Dental check-up", 45, 120), ("Oil change & filter", 40, 90),
            ("Custom oak shelf", 90, 480), ("Photo session, 2 hours", 150, 400),
            ("Hosting, 12 months", 60, 300), ("Travel expenses", 10, 250),
            ("Emergency call-out", 75, 150), ("Spare parts kit", 15, 85)]
TERMS = ["", "Due on receipt", "Net 15", "Net 30", "Net 60"]
STATUSES = ["draft", "sent", "paid"]
FREQ = ["weekly", "monthly", "quarterly", "yearly"]
DAY0 = 738886  # 2024-01-01 as a proleptic ordinal; dates span 2023 to 2025

COLUMNS = ("invoice_number,customer_name,customer_email,customer_phone,"
           "customer_address,invoice_date,due_date,items,subtotal,tax,total,"
           "notes,warranty_serial,warranty_start,warranty_end,status,currency,"
           "paid_date,payment_terms,discount_type,discount_value,payment_link,"
           "recurring,recurring_frequency").split(",")

SCHEMA = """
CREATE TABLE IF NOT EXISTS invoices (id INTEGER PRIMARY KEY AUTOINCREMENT,
 invoice_number TEXT, customer_name TEXT, customer_email TEXT,
 customer_phone TEXT, customer_address TEXT, invoice_date TEXT, due_date TEXT,
 items TEXT, subtotal REAL, tax REAL, total REAL, notes TEXT,
 warranty_serial TEXT, warranty_start TEXT, warranty_end TEXT,
 status TEXT DEFAULT 'draft', currency TEXT DEFAULT 'USD', paid_date TEXT,
 payment_terms TEXT, discount_type TEXT DEFAULT 'percent',
 discount_value REAL DEFAULT 0, payment_link TEXT, recurring INTEGER DEFAULT 0,
 recurring_frequency TEXT, created_at TEXT DEFAULT (datetime('now')));
CREATE TABLE IF NOT EXISTS business (id INTEGER PRIMARY KEY, name TEXT,
 email TEXT, phone TEXT, address TEXT, logo TEXT, currency TEXT DEFAULT 'USD',
 invoice_prefix TEXT DEFAULT 'INV-');
CREATE TABLE IF NOT EXISTS customers (id INTEGER PRIMARY KEY AUTOINCREMENT,
 name TEXT, email TEXT, phone TEXT, address TEXT, notes TEXT,
 created_at TEXT DEFAULT (datetime('now')),
 updated_at TEXT DEFAULT (datetime('now')));
CREATE TABLE IF NOT EXISTS catalog (id INTEGER PRIMARY KEY AUTOINCREMENT,
 name TEXT, price REAL DEFAULT 0, created_at TEXT DEFAULT (datetime('now')));
INSERT OR IGNORE INTO business (id,name,email,phone,address,currency,invoice_prefix)
 VALUES (1,'My Business','','','','USD','INV-');
"""


def iso(ordinal):
    import datetime
    return datetime.date.fromordinal(ordinal).isoformat()


def customers(rng, count=300):
    people = []
    for _ in range(count):
        if rng.random() < 0.35:
            name = rng.choice(COMPANY)
            mail = "accounts@" + "".join(c for c in name.lower() if c.isascii() and c.isalnum())[:14] + ".com"
        else:
            first, last = rng.choice(FIRST), rng.choice(LAST)
            name = f"{first} {last}"
            mail = f"{first.lower()}.{last.lower().replace(chr(39), '').replace('ü', 'ue')}@example.org"
        phone = f"+1 555 {rng.randrange(100, 999)} {rng.randrange(1000, 9999)}"
        addr = f"{rng.randrange(1, 400)} {rng.choice(STREETS)}\n{rng.choice(CITIES)}"
        people.append((name, mail, phone, addr))
    return people


def money(x):
    return round(x + 1e-9, 2)


def invoice(rng, n, people):
    name, mail, phone, addr = rng.choice(people)
    items = []
    for _ in range(rng.randint(1, 8)):
        desc, low, high = rng.choice(SERVICES)
        qty = str(rng.choice([1, 1, 1, 2, 3, 4, 5, 10, 0.5, 1.5]))
        price = f"{rng.uniform(low, high):.2f}" if rng.random() < 0.7 else str(rng.randrange(low, high))
        items.append({"description": desc, "qty": qty, "price": price})
    subtotal = money(sum(float(i["qty"]) * float(i["price"]) for i in items))
    dtype = "percent" if rng.random() < 0.8 else "amount"
    dvalue = float(rng.choice([0, 0, 0, 5, 10, 15])) if dtype == "percent" else float(rng.choice([0, 20, 50]))
    discount = subtotal * dvalue / 100 if dtype == "percent" else min(dvalue, subtotal)
    tax = rng.choice([0.0, 5.0, 7.25, 8.0, 10.0, 20.0])
    total = money((subtotal - discount) * (1 + tax / 100))
    day = DAY0 - 365 + rng.randrange(3 * 365)
    status = rng.choices(STATUSES, weights=[2, 3, 5])[0]
    terms = rng.choice(TERMS)
    due = iso(day + {"Net 15": 15, "Net 60": 60}.get(terms, 30))
    paid = iso(day + rng.randrange(0, 45)) if status == "paid" else ""
    serial = f"SN-{rng.randrange(10**7):07d}" if rng.random() < 0.1 else ""
    recurring = 1 if rng.random() < 0.08 else 0
    notes = rng.choice(["", "", "Thank you for your business!",
                        "Payment by bank transfer, please quote the invoice number.",
                        'Includes "rush" fee, as agreed.'])
    return {
        "invoice_number": f"INV-{n:04d}", "customer_name": name,
        "customer_email": mail, "customer_phone": phone, "customer_address": addr,
        "invoice_date": iso(day), "due_date": due,
        "items": json.dumps(items, ensure_ascii=False, separators=(",", ":")),
        "subtotal": subtotal, "tax": tax, "total": total, "notes": notes,
        "warranty_serial": serial, "warranty_start": iso(day) if serial else "",
        "warranty_end": iso(day + 365) if serial else "", "status": status,
        "currency": rng.choices(["USD", "EUR", "GBP"], weights=[8, 1, 1])[0],
        "paid_date": paid, "payment_terms": terms, "discount_type": dtype,
        "discount_value": dvalue,
        "payment_link": "https://pay.example.com/i/%06d" % n if rng.random() < 0.2 else "",
        "recurring": recurring,
        "recurring_frequency": rng.choice(FREQ) if recurring else "",
    }


def invoices(count, seed=SEED):
    rng = random.Random(seed)
    people = customers(rng)
    for n in range(1, count + 1):
        yield invoice(rng, n, people)


def fold(name):
    """The service compares customer names after SQLite's LOWER(): A-Z only."""
    return name.translate(str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                        "abcdefghijklmnopqrstuvwxyz"))


def sql_literal(v):
    if isinstance(v, str):
        return "'" + v.replace("'", "''") + "'"
    return repr(v)


def fill_db(path, count):
    con = sqlite3.connect(path)
    con.executescript(SCHEMA)
    marks = ",".join("?" * len(COLUMNS))
    seen = set()
    with con:
        for inv in invoices(count):
            con.execute(f"INSERT INTO invoices ({','.join(COLUMNS)}) VALUES ({marks})",
                        [inv[c] for c in COLUMNS])
            key = fold(inv["customer_name"])
            if key not in seen:
                seen.add(key)
                con.execute("INSERT INTO customers (name,email,phone,address) VALUES (?,?,?,?)",
                            (inv["customer_name"], inv["customer_email"],
                             inv["customer_phone"], inv["customer_address"]))
    con.close()


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    out = sys.stdout
    if mode == "db" and len(argv) == 4:
        fill_db(argv[2], int(argv[3]))
    elif mode == "calls" and len(argv) == 3:
        for inv in invoices(int(argv[2])):
            out.write("save_invoice " + json.dumps({"invoice": dict(id=0, **inv)},
                                                   ensure_ascii=False) + "\n")
    elif mode == "sql" and len(argv) == 3:
        seen = set()
        for inv in invoices(int(argv[2])):
            values = ",".join(sql_literal(inv[c]) for c in COLUMNS)
            out.write(f"INSERT INTO invoices ({','.join(COLUMNS)}) VALUES ({values});\n")
            name = sql_literal(inv["customer_name"])
            out.write(f"SELECT 1 FROM customers WHERE LOWER(name)=LOWER({name}) LIMIT 1;\n")
            if fold(inv["customer_name"]) not in seen:
                seen.add(fold(inv["customer_name"]))
                contact = ",".join(sql_literal(inv[c]) for c in
                                   ("customer_email", "customer_phone", "customer_address"))
                out.write(f"INSERT INTO customers (name,email,phone,address) VALUES ({name},{contact});\n")
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
