// In-page figures on the real program under WebDriver, with the database
// DB (copied into a fresh sandbox):
//   - one search keystroke: filterList() to the list laid out (script,
//     style and layout; paint is not included), over a customer name typed
//     and erased letter by letter;
//   - calcTotals() on an open invoice of 200 lines.
// Prints one JSON object of medians in milliseconds.
//   node bench/page_bench.mjs DB
import fs from 'node:fs/promises';
import { startProgram, waitFor } from '../tests/e2e/lib/index.mjs';

const db = process.argv[2];
const app = await startProgram({
  prepare: async (sandbox) => {
    await fs.mkdir(sandbox.appDataDir, { recursive: true });
    await fs.copyFile(db, sandbox.dbPath);
  },
});

try {
  const { browser } = app;
  // The list draws only the rows in view; it counts what the tab and the search let through.
  const listed = await waitFor(async () => {
    const n = await browser.execute(() => document.querySelectorAll('#invoiceList .invoice-item').length &&
      listShown.length);
    return n > 0 ? n : null;
  }, { timeout: 30000, what: 'the invoice list' });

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
    const runs = [];
    for (let k = 0; k < 50; k++) {
      const start = performance.now();
      calcTotals();
      void document.getElementById('tTotal').offsetHeight;
      runs.push(performance.now() - start);
    }
    return runs;
  });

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
  }));
} finally {
  await app.close();
}
