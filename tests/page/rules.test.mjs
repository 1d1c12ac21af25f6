// The page's pure rules (amounts, calendar sums, numbering, stored lines,
// totals, search, dashboard figures, share links), run under Node alone.
import assert from 'node:assert/strict';
import test from 'node:test';
import { loadPage, plain } from './page.mjs';

const page = loadPage();

test('two-decimal rounding follows the exact binary value, halves away from zero', () => {
  const cases = [
    [2.125, '2.13'], [1.005, '1.00'], [-2.125, '-2.13'], [0.1 * 3, '0.30'],
    [0.125, '0.13'], [2.675, '2.67'], [-0.001, '0.00'], [0, '0.00'], [1e-320, '0.00'],
    [1.045, '1.04'], [123456789.995, '123456790.00'], [2 ** 60, '1152921504606846976.00'],
  ];
  for (const [x, want] of cases) assert.equal(page.toFixed2(x), want, `toFixed2(${x})`);
  assert.equal(page.round2(0.1 * 3), 0.3);
  assert.equal(page.round2(-2.125), -2.13);
});

test('amounts carry the currency symbol; text is read as a decimal number', () => {
  const cases = [
    [[12.5, 'EUR'], '€12.50'], [[null, 'JPY'], '¥0.00'], [[2.125, 'USD'], '$2.13'],
    [[-5, 'USD'], '$-5.00'], [['', 'GBP'], '£0.00'], [['7.5 kg', 'CHF'], 'CHF7.50'],
    [[3, ''], '$3.00'], [['abc', 'USD'], '$NaN'],
  ];
  for (const [args, want] of cases) assert.equal(page.fmt(...args), want, `fmt(${args})`);
});

test('calendar sums cross month ends, year ends and leap days in every time zone', () => {
  const cases = [
    ['2024-01-31', 30, '2024-03-01'], ['2023-01-31', 30, '2023-03-02'],
    ['2024-02-28', 1, '2024-02-29'], ['2023-02-28', 1, '2023-03-01'],
    ['2000-02-28', 1, '2000-02-29'], ['2100-02-28', 1, '2100-03-01'],
    ['2024-03-01', -1, '2024-02-29'], ['2024-12-25', 7, '2025-01-01'],
    ['2024-03-01', 30, '2024-03-31'], ['2024-10-27', 7, '2024-11-03'],
    ['2024-06-01', 0, '2024-06-01'], ['2024-01-01', 365, '2024-12-31'],
    ['', 30, ''], ['2024-1-5', 1, ''], [undefined, 1, ''],
  ];
  const zone = process.env.TZ;
  try {
    for (const tz of ['UTC', 'America/Los_Angeles', 'Europe/London', 'Pacific/Kiritimati']) {
      process.env.TZ = tz;
      for (const [ymd, days, want] of cases) assert.equal(page.addDays(ymd, days), want, `${ymd} + ${days} in ${tz}`);
    }
  } finally {
    if (zone === undefined) delete process.env.TZ; else process.env.TZ = zone;
  }
});

test('the next number counts every digit of every stored number', () => {
  const numbers = (...list) => list.map((invoice_number) => ({ invoice_number }));
  const cases = [
    [numbers('Q1-0005'), 'Q1-', 'Q1-10006'],
    [numbers('4-2'), 'INV-', 'INV-0043'],
    [numbers('INV-0009', 'INV-0010', 'INV-0002'), 'INV-', 'INV-0011'],
    [numbers(), 'INV-', 'INV-0001'],
    [numbers('no digits', null, ''), 'INV-', 'INV-0001'],
    [numbers('INV-9007199254740993'), 'INV-', 'INV-9007199254740994'],
    [numbers('INV-99999999999999999999'), 'X', 'X100000000000000000000'],
  ];
  for (const [list, prefix, want] of cases) assert.equal(page.numberAfter(list, prefix), want, JSON.stringify(list));
});

test('stored line items are read back, and text that is no list of lines is kept whole', () => {
  const blank = [{ description: '', qty: 1, price: 0 }];
  const lines = [{ description: 'A', qty: 2, price: 3 }, { description: 'B' }];
  const cases = [
    ['', blank], [null, blank], [undefined, blank],
    [JSON.stringify(lines), lines],
    ['not json', [{ description: 'not json', qty: 1, price: 0 }]],
    ['[1,2]', [{ description: '[1,2]', qty: 1, price: 0 }]],
    ['{"description":"x"}', [{ description: '{"description":"x"}', qty: 1, price: 0 }]],
    ['[]', []],
  ];
  for (const [text, want] of cases) assert.deepEqual(plain(page.readItems(text)), want, String(text));
});

test('a line amount reads an empty quantity as 1 and adds nothing for text that is no number', () => {
  const cases = [
    [{ qty: 2, price: '1.5' }, 3], [{ qty: '', price: 5 }, 5], [{ price: 5 }, 5],
    [{ qty: 3 }, 0], [{ qty: 'abc', price: 5 }, 0], [{ qty: 2, price: '4 each' }, 8],
    [{ qty: 0, price: 5 }, 5],
  ];
  for (const [item, want] of cases) assert.equal(page.lineAmount(item), want, JSON.stringify(item));
});

test('totals with percent and flat discounts', () => {
  const items = [{ description: 'a', qty: 2, price: 50 }];
  const cases = [
    // taxRate, discount, subtotal, discount amount, tax amount, total
    [0, { type: 'percent', value: 0 }, 100, 0, 0, 100],
    [10, { type: 'percent', value: 10 }, 100, 10, 9, 99],
    [7.5, { type: 'flat', value: 30 }, 100, 30, 5.25, 75.25],
    [10, { type: 'flat', value: 150 }, 100, 150, 0, 0],
  ];
  for (const [taxRate, discount, subtotal, amount, taxAmount, total] of cases) {
    const t = page.invoiceTotals(items, taxRate, discount);
    assert.deepEqual([t.subtotal, t.discount, t.taxAmount, t.total], [subtotal, amount, taxAmount, total],
      `tax ${taxRate}, ${discount.type} ${discount.value}`);
    assert.deepEqual([t.taxRate, t.discountType, t.discountValue], [taxRate, discount.type, discount.value]);
  }
  const zero = page.invoiceTotals([], 10, { type: 'percent', value: 10 });
  assert.deepEqual([zero.subtotal, zero.discount, zero.total], [0, 0, 0]);
  const tenths = page.invoiceTotals([0.1, 0.1, 0.1].map((price) => ({ qty: 1, price })), 0, { type: 'percent', value: 0 });
  assert.equal(page.toFixed2(tenths.total), '0.30');
});

test('search finds names and numbers in any case, also after text that grows when lower-cased', async () => {
  const list = [
    { customer_name: 'İstanbul Ltd', invoice_number: 'INV-0001', status: 'draft' },
    { customer_name: 'Bob', invoice_number: 'INV-0002', status: 'sent', due_date: '2000-01-01' },
    { customer_name: '', invoice_number: 'Q-7', status: 'paid', due_date: '2000-01-01' },
  ];
  const index = await page.indexInvoices(list);
  const cases = [['bob', [1]], ['inv-000', [0, 1]], ['q-7', [2]], ['ltd', [0]], ['istanbul', []], ['zz', []]];
  for (const [q, want] of cases) assert.deepEqual(plain(page.searchMatches(index, q)), want, q);
  assert.deepEqual(plain(index.counts), { draft: 1, sent: 1, paid: 1 });
  assert.equal(index.overdue, 1);
});

test('dashboard figures by the UTC today', () => {
  const list = [
    { status: 'paid', total: 100, paid_date: '2024-06-03', customer_name: 'Ann' },
    { status: 'paid', total: '12.5', paid_date: '2024-01-20', customer_name: 'ann' },
    { status: 'paid', total: 40, paid_date: '2023-06-10', customer_name: 'Bob' },
    { status: 'paid', total: 7, paid_date: '', customer_name: 'Cy' },
    { status: 'sent', total: 30, due_date: '2024-06-14', customer_name: 'Bob' },
    { status: 'sent', total: 20, due_date: '2024-06-15', customer_name: 'Dee' },
    { status: 'sent', total: 5, due_date: '', customer_name: '' },
    { status: 'draft', total: 999, customer_name: 'Eve' },
  ];
  assert.deepEqual(plain(page.dashboardFigures(list, '2024-06-15')), {
    paidMonth: 100, paidYear: 112.5, outstanding: 55, outCount: 3, overdue: 30, overCount: 1, drafts: 1,
  });
  assert.deepEqual(plain(page.topCustomers(list)), [
    { name: 'Eve', count: 1, sum: 999 }, { name: 'Ann', count: 2, sum: 112.5 },
    { name: 'Bob', count: 2, sum: 70 }, { name: 'Dee', count: 1, sum: 20 }, { name: 'Cy', count: 1, sum: 7 },
  ]);
  const bars = page.revenueBars(list, new Date(2024, 0, 31));
  assert.deepEqual(plain(bars).map((b) => [b.key, b.total]), [
    ['2023-08', 0], ['2023-09', 0], ['2023-10', 0], ['2023-11', 0], ['2023-12', 0], ['2024-01', 12.5],
  ]);
});

test('e-mail and WhatsApp links', () => {
  const inv = { customer_name: 'Jane Q Doe', invoice_number: 'INV-0007', total: 120, currency: 'EUR' };
  const biz = { name: 'My Business', currency: 'USD' };
  assert.equal(page.invoiceMessage(inv, biz), 'Hi Jane, here is invoice INV-0007 for €120.00 from My Business.');
  assert.equal(page.invoiceMessage({ total: 0 }, { name: '', currency: 'GBP' }), 'Hello, here is invoice  for £0.00 from us.');
  assert.equal(page.whatsappLink('12145551234', inv, biz),
    'https://wa.me/12145551234?text=Hi%20Jane%2C%20here%20is%20invoice%20INV-0007%20for%20%E2%82%AC120.00%20from%20My%20Business.');
  assert.equal(page.mailtoLink('jane+bills@example.com', inv, biz),
    'mailto:jane%2Bbills%40example.com?subject=Invoice%20INV-0007%20from%20My%20Business' +
    '&body=Hi%20Jane%20Q%20Doe%2C%0A%0APlease%20find%20invoice%20INV-0007%20for%20%E2%82%AC120.00%20attached.' +
    '%0A%0AThank%20you%20for%20your%20business.%0A%0A%E2%80%94%20My%20Business');
  const bare = page.mailtoLink('a@b.example', { invoice_number: 'N&1', total: 5 }, { name: '', currency: 'JPY' });
  const query = new URLSearchParams(bare.slice(bare.indexOf('?') + 1));
  assert.equal(query.get('subject'), 'Invoice N&1 from us');
  assert.equal(query.get('body'), 'Hi there,\n\nPlease find invoice N&1 for ¥5.00 attached.\n\nThank you for your business.\n\n— ');
});
