// In-page figures on the real program under WebDriver, with the database
// DB (copied into a fresh sandbox):
//   - one search keystroke: filterList() to the list laid out (script,
//     style and layout; paint is not included), over a customer name typed
//     and erased letter by letter;
//   - calcTotals() on an open invoice of 200 lines;
//   - DB.listInvoices() through the bridge, call to decoded list;
//   - the longest gap between two frames around one Save of an open
//     invoice, its reload of the list included;
//   - with `note`, opening an invoice with a 1 MB note (loadInvoice to the
//     form laid out) and one edit of it (a typed letter to layout).
// Prints one JSON object of medians in milliseconds.
//   node bench/page_bench.mjs DB [note]
import fs from 'node:fs/promises';
import { startProgram, waitFor } from '../tests/e2e/lib/index.mjs';

const db = process.argv[2];
const withNote = process.argv[3] === 'note';
const app = await startProgram({
  prepare: async (sandbox) => {
    await fs.mkdir(sandbox.appDataDir, { recursive: true });
    await fs.copyFile(db, sandbox.dbPath);
  },
});

// Runs the async `fn` in the page and polls for its result: a long run
// would outlast one WebDriver call.
async function inPageLong(browser, fn, ...args) {
  await browser.execute((source, argv) => {
    window.__benchResult = null;
    // eslint-disable-next-line no-new-func
    const f = new Function(`return (${source})`)();
    Promise.resolve().then(() => f(...argv)).then((value) => { window.__benchResult = { value }; },
      (e) => { window.__benchResult = { error: String(e && e.stack || e) }; });
  }, fn.toString(), args);
  const r = await waitFor(() => browser.execute(() => window.__benchResult),
    { timeout: 600000, interval: 200, what: 'the in-page benchmark' });
  if (r.error) throw new Error(r.error);
  return r.value;
}

try {
  const { browser } = app;
  // The list draws only the rows in view; it counts what the tab and the search let through.
  const listed = await waitFor(async () => {
    const n = await browser.execute(() => document.querySelectorAll('#invoiceList .invoice-item').length &&
      listShown.length);
    return n > 0 ? n : null;
  }, { timeout: 120000, what: 'the invoice list' });

  // One WebDriver call per keystroke: a keystroke that draws thousands of
  // rows can take longer than a script call is allowed to run.
  const word = 'grace moreau';
  const texts = [];
  for (let i = 1; i <= word.length; i++) texts.push(word.slice(0, i));
  for (let i = word.length - 1; i >= 0; i--) texts.push(word.slice(0, i));
  const keystrokes = [];
  for (const text of texts) {
    keystrokes.push(await browser.execute((t) => {
      document.getElementById('searchInput').value = t;
      const start = performance.now();
      filterList();
      void document.getElementById('invoiceList').offsetHeight;
      return [performance.now() - start, listShown.length];
    }, text));
  }

  const totals = await browser.execute(() => {
    newInvoice();
    window._items = [];
    for (let i = 0; i < 200; i++) {
      window._items.push({ description: 'Line ' + i, qty: String(1 + (i % 5)), price: (i * 3.17).toFixed(2) });
    }
    renderRows();
    calcTotals();
    const runs = [];
    for (let k = 0; k < 50; k++) {
      const start = performance.now();
      calcTotals();
      void document.getElementById('tTotal').offsetHeight;
      runs.push(performance.now() - start);
    }
    return runs;
  });

  const pageFigures = await inPageLong(browser, async (note) => {
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const out = { bridge: [], gaps: [] };
    for (let k = 0; k < 5; k++) {
      const start = performance.now();
      await DB.listInvoices();
      out.bridge.push(performance.now() - start);
      await pause(200);
    }
    // The longest frame gap from the press of Save until the list is drawn again.
    await loadInvoice(invoices[0].id);
    for (let k = 0; k < 3; k++) {
      await pause(300);
      let last = performance.now(), longest = 0, run = true;
      const tick = (now) => {
        longest = Math.max(longest, now - last);
        last = now;
        if (run) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      await frame();
      longest = 0;
      saveInvoice();
      await saveChain;
      await frame();
      run = false;
      out.gaps.push(longest);
    }
    if (note) {
      let text = '';
      for (let n = 0; text.length < 1e6; n++) text += 'Delivery ' + n + ': left with reception, signed for. ' + (n % 4 ? '' : '\n');
      const id = await DB.saveInvoice({ id: 0, invoice_number: 'NOTE-1', customer_name: 'Long Note', notes: text });
      out.open = [];
      out.edit = [];
      for (let k = 0; k < 3; k++) {
        const start = performance.now();
        await loadInvoice(id);
        void document.getElementById('fNotes').offsetHeight;
        out.open.push(performance.now() - start);
        const area = document.getElementById('fNotes');
        area.focus();
        area.setSelectionRange(text.length / 2, text.length / 2);
        const typed = performance.now();
        document.execCommand('insertText', false, 'x');
        void area.offsetHeight;
        out.edit.push(performance.now() - typed);
      }
    }
    return out;
  }, withNote);

  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const max = (xs) => Math.max(...xs);
  const ms = keystrokes.map(([t]) => t);
  const few = keystrokes.filter(([, rows]) => rows <= 100).map(([t]) => t);
  console.log(JSON.stringify({
    listed,
    keystrokes: ms.length,
    keystroke_ms: median(ms),
    keystroke_max_ms: max(ms),
    keystroke_max_rows_ms: max(keystrokes.filter(([, rows]) => rows === listed).map(([t]) => t)),
    keystroke_under_100_rows_ms: few.length ? median(few) : null,
    calc_totals_200_lines_ms: median(totals),
    bridge_list_ms: median(pageFigures.bridge),
    save_gap_ms: median(pageFigures.gaps),
    note_open_ms: pageFigures.open ? median(pageFigures.open) : null,
    note_edit_ms: pageFigures.edit ? median(pageFigures.edit) : null,
  }));
} finally {
  await app.close();
}
