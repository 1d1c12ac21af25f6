// The real program's page under faults: the CSV export through the real
// save dialog onto a full file system and into a read-only folder (the
// notice, and the folder left as it was), two programs on one database, and
// stored rows written by other means (markup, a `</textarea>` breakout, a
// 1 MB note, control characters, invalid UTF-8) in the list, the editor and
// the printed invoice. tests/e2e/run.sh runs it with the end-to-end tests;
// the export case needs root in a mount namespace of its own and is skipped
// otherwise:
//   BW_PRIVATE_MOUNTS=1 unshare -m --propagation private node --test tests/faults/ui_faults.test.mjs
// (tests/faults/long.sh runs it so.)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import {
  call, inPage, makeSandbox, notice, recordNotices, saveAs, sqlite, startProgram, waitFor, withProgram,
} from '../e2e/lib/index.mjs';

const OLD = 'Invoice #,Date\r\nINV-0001,2024-01-01\r\n';

// A folder on its own small tmpfs holding invoices.csv = OLD; `fill` fills
// the rest of it, `readOnly` remounts it read-only.
async function exportFolder({ fill = false, readOnly = false }) {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'bw-ui-export-'));
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', dir]);
  await fs.writeFile(path.join(dir, 'invoices.csv'), OLD);
  if (fill) {
    const chunk = Buffer.alloc(4096);
    const fd = await fs.open(path.join(dir, 'filler'), 'w');
    try { for (;;) await fd.write(chunk); } catch { /* full */ } finally { await fd.close(); }
  }
  if (readOnly) execFileSync('mount', ['-o', 'remount,ro', dir]);
  return dir;
}

// The export case mounts file systems: only as root, in a mount namespace of
// its own, which tests/faults/long.sh makes and says so.
const privateMounts = process.getuid() === 0 && process.env.BW_PRIVATE_MOUNTS === '1';

test('export onto a full file system or into a read-only folder shows "Export failed"', {
  skip: !privateMounts && 'needs root in a private mount namespace (tests/faults/long.sh)',
}, async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    for (let n = 1; n <= 300; n++) {
      await call(b, 'save_invoice', { invoice: { invoice_number: `INV-${n}`, customer_name: 'Ann Lee', notes: 'x'.repeat(500) } });
    }
    for (const kind of [{ fill: true }, { readOnly: true }]) {
      const dir = await exportFolder(kind);
      const before = (await fs.readdir(dir)).sort();
      await recordNotices(b);
      await b.execute(() => exportCSV());
      // A new name: the chooser asks before replacing invoices.csv; the
      // replace case is covered through the invoke tool (export_faults.py).
      await saveAs(app.display, path.join(dir, 'new.csv'));
      await notice(b, 'Export failed');
      assert.equal(await fs.readFile(path.join(dir, 'invoices.csv'), 'utf8'), OLD, JSON.stringify(kind));
      assert.deepEqual((await fs.readdir(dir)).sort(), before, JSON.stringify(kind));
    }
  });
});

test('rows written by other means show as text and break nothing', async (t) => {
  const big = 'Lorem ipsum dolor sit amet. '.repeat(37450);
  const markup = '<img src=x onerror="window.__ran=1"><script>window.__ran=2</script>';
  const control = 'a\u0001b\u0007c\u001b[31md\u2028e';
  const breakout = '</textarea><img src=x onerror="window.__ran=3"></p><script>window.__ran=4</script>';
  await withProgram(t, {
    prepare: async (sandbox) => {
      await fs.mkdir(sandbox.appDataDir, { recursive: true });
      const q = (s) => `'${s.replaceAll("'", "''")}'`;
      const sql = [
        'CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT, customer_name TEXT, customer_email TEXT, customer_phone TEXT, customer_address TEXT, invoice_date TEXT, due_date TEXT, items TEXT, subtotal REAL, tax REAL, total REAL, notes TEXT, warranty_serial TEXT, warranty_start TEXT, warranty_end TEXT, status TEXT DEFAULT \'draft\', currency TEXT DEFAULT \'USD\', paid_date TEXT, payment_terms TEXT, discount_type TEXT DEFAULT \'percent\', discount_value REAL DEFAULT 0, payment_link TEXT, recurring INTEGER DEFAULT 0, recurring_frequency TEXT, created_at TEXT DEFAULT (datetime(\'now\')));',
        `INSERT INTO invoices (invoice_number, customer_name, notes, items, total) VALUES (${q(markup)}, ${q(markup)}, ${q(markup)}, ${q(`[{"description":${JSON.stringify(markup)},"qty":"1","price":"5"}]`)}, 5);`,
        `INSERT INTO invoices (invoice_number, customer_name, notes) VALUES ('INV-BIG', 'Big Note', ${q(big)});`,
        `INSERT INTO invoices (invoice_number, customer_name, notes) VALUES ('INV-CTL', ${q(control)}, ${q(control)});`,
        "INSERT INTO invoices (invoice_number, customer_name, notes) VALUES ('INV-BAD', 'Bad Bytes', CAST(X'4142FF43' AS TEXT));",
        `INSERT INTO invoices (invoice_number, customer_name, notes, customer_address) VALUES ('INV-TXA', 'Text Area', ${q(breakout)}, ${q(breakout)});`,
      ].join('\n');
      sqlite(sandbox, sql);
    },
  }, async (app) => {
    const b = app.browser;
    await waitFor(() => b.execute(() => document.querySelectorAll('#invoiceList .invoice-item').length === 5),
      { what: 'the five stored rows listed' });
    const listText = await b.execute(() => document.getElementById('invoiceList').textContent);
    assert.ok(listText.includes('<img src=x onerror='), 'markup shows as text in the list');
    for (const [id, notes] of [[1, markup], [2, big], [3, control], [5, breakout]]) {
      await inPage(b, (i) => loadInvoice(i), id);
      await waitFor(() => b.execute((want) => document.getElementById('fNotes')?.value === want, notes),
        { what: `invoice ${id}'s notes in the editor` });
      // The printed page as the print area holds it: the stored texts as text.
      const printed = await b.execute(() => {
        const box = document.getElementById('printArea');
        box.innerHTML = buildPrintHTML();
        return box.querySelector('.notes-block p').textContent;
      });
      assert.equal(printed, notes.replace(/\r?\n/g, ''), `invoice ${id}'s printed notes`);
    }
    assert.equal(await b.execute(() => document.querySelectorAll('#printArea img, #printArea script').length), 0);
    // The unreadable row answers the conversion error, which the user is told as a failed opening.
    await recordNotices(b);
    await inPage(b, () => loadInvoice(4));
    await notice(b, 'Could not open invoice');
    await inPage(b, () => showDashboard());
    assert.equal(await b.execute(() => window.__ran ?? null), null, 'stored script ran');
    assert.equal(await b.execute(() => document.querySelectorAll('#invoiceList .invoice-item').length), 5);
    // Invalid UTF-8 in a listed column fails the whole list: the page says so with the error.
    sqlite(app.sandbox, "UPDATE invoices SET customer_name = CAST(X'41FF42' AS TEXT) WHERE id = 4;");
    await inPage(b, () => loadList());
    assert.equal(await b.execute(() => document.getElementById('loadNotice').textContent),
      'Invoices could not be loaded: Conversion error from type Text at index: 2, invalid utf-8 sequence');
    assert.equal(await app.exitStatus(), null, 'the program ended');
  });
});

test('two programs on one database both keep working', async () => {
  const sandbox = await makeSandbox();
  const apps = [];
  try {
    apps.push(await startProgram({ sandbox }), await startProgram({ sandbox }));
    for (let n = 1; n <= 20; n++) {
      const id = await call(apps[n % 2].browser, 'save_invoice', { invoice: { invoice_number: `INV-${n}` } });
      assert.ok(id >= 1);
    }
    for (const app of apps) {
      assert.equal((await call(app.browser, 'list_invoices')).length, 20);
      assert.equal(await app.exitStatus(), null);
    }
  } finally {
    for (const app of apps) await app.close({ expectExit: 0 });
    await sandbox.remove();
  }
});
