#!/usr/bin/env python3
"""Checks an exported CSV file byte for byte against the database it came
from, computed independently of the service.

  check_csv.py DB CSV    exit 0 and print the byte count when they match
"""
import decimal
import sqlite3
import sys

HEADER = ("Invoice #,Date,Due Date,Status,Customer,Email,Phone,Currency,"
          "Subtotal,Discount,Tax %,Total,Paid Date,Notes")
COLUMNS = ("invoice_number,invoice_date,due_date,status,customer_name,"
           "customer_email,customer_phone,currency,subtotal,discount_value,tax,"
           "total,paid_date,notes").split(",")
NUMBER_CELLS = {8, 9, 10, 11}
# Text cells take TEXT values only (a BLOB gives the empty cell).
QUERY = "SELECT " + ",".join(
    c if k in NUMBER_CELLS else f"CASE typeof({c}) WHEN 'text' THEN {c} END"
    for k, c in enumerate(COLUMNS)) + " FROM invoices ORDER BY id DESC"


def number(v):
    if isinstance(v, int):
        v = float(v)
    if not isinstance(v, float):
        return ""
    if v != v:
        return "nan"
    if v in (float("inf"), float("-inf")):
        return "inf" if v > 0 else "-inf"
    text = format(decimal.Decimal(repr(v)), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def text(v):
    if not isinstance(v, bytes):
        return ""
    try:
        return v.decode("utf-8")
    except UnicodeDecodeError:
        return ""


def escape(cell):
    if any(c in cell for c in ',"\r\n'):
        return '"' + cell.replace('"', '""') + '"'
    return cell


def expected(db_path):
    con = sqlite3.connect(db_path)
    con.text_factory = bytes
    lines = [HEADER]
    for row in con.execute(QUERY):
        cells = []
        for k, v in enumerate(row):
            cells.append(escape(number(v) if k in NUMBER_CELLS else text(v)))
        lines.append(",".join(cells))
    con.close()
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    want = expected(argv[1])
    got = open(argv[2], "rb").read()
    if got == want:
        print(len(got))
        return 0
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    sys.stderr.write(f"differs at byte {at} (got {len(got)} bytes, want {len(want)}):\n"
                     f"  got  {got[max(0, at - 60):at + 60]!r}\n"
                     f"  want {want[max(0, at - 60):at + 60]!r}\n")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
