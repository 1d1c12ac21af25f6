// The invoice list with far more invoices than its view holds: the page draws
// only the rows near the view, so what the user sees at each scroll position,
// under the pointer, is checked against the service's order (newest first) and
// one row height.
import assert from 'node:assert/strict';
import test from 'node:test';
import { call, inPage, seed, waitFor, withProgram } from './lib/index.mjs';

const COUNT = 300;
const LONG_DATE = 'issued on the morning after the long weekend once the goods had arrived '.repeat(6).trim();
const LONG_AT = 151;     // the seeded invoice whose invoice_date is LONG_DATE
const STATUSES = ['draft', 'sent', 'paid'];

// Seeded invoice i (1-based, oldest first). Every fourth sent one is overdue;
// every sixtieth belongs to the customer the search looks for.
function invoice(i) {
  const status = STATUSES[i % 3];
  return seed({
    invoice_number: `INV-${String(i).padStart(4, '0')}`,
    customer_name: i % 60 === 0 ? 'Harbour Cafe' : `Customer ${i}`,
    invoice_date: i === LONG_AT ? LONG_DATE : '2024-05-01',
    due_date: status === 'sent' && i % 4 === 0 ? '2020-01-01' : '',
    items: '[]', total: i, status,
  });
}

const seeded = Array.from({ length: COUNT }, (_, k) => invoice(k + 1));
const newestFirst = seeded.map((inv) => inv.invoice_number).reverse();
const countOf = (pred) => String(seeded.filter(pred).length);

// Scrolls the list to `top` (px; null leaves it), lets the scroll event and a paint pass, and
// reports what lies under the points `ys` (px below the list's top edge)
// together with the heights of every drawn row.
function probe(b, top, ys) {
  return inPage(b, (scrollTop, points) => new Promise((resolve) => {
    const el = document.getElementById('invoiceList');
    if (scrollTop !== null) el.scrollTop = scrollTop;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const box = el.getBoundingClientRect();
      const x = box.left + box.width / 2;
      const under = (y) => {
        const row = document.elementFromPoint(x, box.top + y)?.closest('.invoice-item');
        return row ? row.querySelector('.invoice-item-number').textContent : null;
      };
      const rows = [...el.querySelectorAll('.invoice-item')];
      resolve({
        scrollTop: el.scrollTop, view: el.clientHeight, scrollHeight: el.scrollHeight,
        under: points.map(under), drawn: rows.length,
        heights: [...new Set(rows.map((r) => r.getBoundingClientRect().height))],
      });
    }));
  }), top, ys);
}

// Checks the rows under a few points at each scroll position of `stops`
// (in rows, fractions allowed; Infinity is the very end) against `order`.
async function checkPositions(b, h, view, order, stops) {
  const ys = [2, view / 2, view - 2];
  for (const stop of stops) {
    const got = await probe(b, Number.isFinite(stop) ? stop * h : 1e9, ys);
    const want = ys.map((y) => order[Math.floor((got.scrollTop + y) / h)] ?? null);
    assert.deepEqual(got.under, want, `rows under the pointer at ${stop} rows`);
    assert.deepEqual(got.heights, [h], `drawn rows keep one height at ${stop} rows`);
    assert.ok(got.drawn < 40, `only rows near the view are drawn (${got.drawn})`);
  }
}

test('a long list: scroll positions, the last row, search and a very long date', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    // In parts: one WebDriver request must end well within its 30 s on a loaded machine.
    for (let k = 0; k < COUNT; k += 50) {
      await inPage(b, async (invoices) => { for (const inv of invoices) await DB.saveInvoice(inv); },
        seeded.slice(k, k + 50));
    }
    await inPage(b, () => loadList());
    assert.deepEqual((await call(b, 'list_invoices')).map((x) => x.invoice_number), newestFirst);

    const top = await probe(b, 0, []);
    const [h] = top.heights;
    assert.ok(top.view > 4 * h, `the view holds several rows (${top.view} px, rows ${h} px)`);
    assert.ok(Math.abs(top.scrollHeight - COUNT * h) < 1, 'the list scrolls as far as every row drawn');
    assert.deepEqual(await inPage(b, () => ['cAll', 'cDraft', 'cSent', 'cPaid', 'cOverdue']
      .map((id) => document.getElementById(id).textContent)), [
      String(COUNT), countOf((x) => x.status === 'draft'), countOf((x) => x.status === 'sent'),
      countOf((x) => x.status === 'paid'), countOf((x) => x.due_date !== ''),
    ]);

    // The long date sits at row COUNT - LONG_AT; the stops around it show the
    // row keeps its height and the rows after it stay where they belong.
    const longRow = COUNT - LONG_AT;
    const stops = [0, 0.5, 1.3, 37.7, longRow - 2.5, longRow + 0.25, 220, Infinity];
    await checkPositions(b, h, top.view, newestFirst, stops);
    await probe(b, longRow * h, []);
    assert.deepEqual(await inPage(b, (number) => {
      const row = [...document.querySelectorAll('#invoiceList .invoice-item')]
        .find((r) => r.querySelector('.invoice-item-number').textContent === number);
      const date = row.querySelector('.invoice-item-meta span');
      const total = row.querySelector('.invoice-item-total').getBoundingClientRect();
      return { date: date.textContent, cut: date.scrollWidth > date.clientWidth,
        totalInside: total.right <= row.getBoundingClientRect().right };
    }, newestFirst[longRow]), { date: LONG_DATE, cut: true, totalInside: true }, 'the long date is cut short on its one line');

    // At the very end the oldest invoice is the last row; opening it marks it alone.
    const end = await probe(b, 1e9, []);
    assert.equal(end.scrollTop + end.view, end.scrollHeight);
    const last = await b.$('//div[contains(@class,"invoice-item")][.//span[text()="INV-0001"]]');
    await last.click();
    await waitFor(async () => (await (await b.$('#fNum')).getValue().catch(() => null)) === 'INV-0001',
      { what: 'INV-0001 in the editor' });
    const marked = await probe(b, 1e9, [end.view - 2]);
    assert.deepEqual(marked.under, ['INV-0001']);
    assert.deepEqual(await inPage(b, () => [...document.querySelectorAll('.invoice-item.active')]
      .map((r) => r.querySelector('.invoice-item-number').textContent)), ['INV-0001']);
    assert.deepEqual(marked.heights, [h], 'the marked row keeps the height');

    // Searching from the end narrows to a few rows drawn from the top; clearing brings all back.
    const search = await b.$('#searchInput');
    await search.setValue('harbour');
    const matches = newestFirst.filter((n) => Number(n.slice(4)) % 60 === 0);
    assert.ok(top.view > (matches.length + 1) * h, `the matches fit in the view (${top.view} px)`);
    const few = await probe(b, null, matches.map((_, k) => (k + 0.5) * h).concat(matches.length * h + 2));
    assert.deepEqual({ top: few.scrollTop, under: few.under, heights: few.heights },
      { top: 0, under: [...matches, null], heights: [h] });
    await search.click();
    await b.keys(['Control', 'a']);
    await b.keys(['Backspace']);
    await waitFor(async () => (await probe(b, 0, [])).drawn > matches.length,
      { what: 'the whole list again' });
    await checkPositions(b, h, top.view, newestFirst, [0, longRow - 1, 123.4, Infinity]);
    assert.equal(await inPage(b, () => document.getElementById('cAll').textContent), String(COUNT));
  });
});

test('a list answer of several MB arrives whole, in order and unchanged', async (t) => {
  await withProgram(t, {}, async (app) => {
    // Names long enough to cut the answer into slices, holding what a cut must not split:
    // the elements' separator (also right before a text's closing quote), escapes, and
    // characters of two to four bytes. Built and compared in the page: the answer is large.
    // Stored one by one: one WebDriver request must end well within its 30 s on a loaded machine.
    const b = app.browser;
    const count = await inPage(b, () => {
      window.__names = Array.from({ length: 40 }, (_, k) =>
        `N${k} },{"id":${k}} \\ "q" Müller — 😀 `.repeat(2000) + `#${k}},{`);
      return window.__names.length;
    });
    for (let k = 0; k < count; k++) {
      await inPage(b, (i) => DB.saveInvoice({ id: 0, invoice_number: '', customer_name: window.__names[i] }), k);
    }
    await inPage(b, () => loadList());
    const got = await inPage(b, async () => {
      const answer = await DB.listInvoices();
      const want = [...window.__names].reverse();
      return {
        differing: answer.map((x, k) => (x.customer_name === want[k] ? -1 : k)).filter((k) => k >= 0),
        answered: answer.length, listed: invoices.length, cAll: document.getElementById('cAll').textContent,
      };
    });
    assert.deepEqual(got, { differing: [], answered: 40, listed: 40, cAll: '40' });
  });
});
