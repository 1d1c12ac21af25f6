// The page's frame, invoice list, editor, line items and saving, driven through
// the real program's window.
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';
import {
  SHOTS_DIR, answerBox, call, click, inPage, listEntry, notice, openEntry, press, recordNotices, seedInvoices,
  typeLine, waitFor, withProgram,
} from './lib/index.mjs';

const NEW_LINE = { description: '', qty: 1, price: 0 };

function addDaysUTC(ymd, days) {
  const d = new Date(`${ymd}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

const text = async (b, selector) => (await b.$(selector)).getText();
const value = async (b, selector) => (await b.$(selector)).getValue();

// The notice comes before the list and the customers are reloaded; the page's
// own save chain settles once both are done.
async function saved(b) {
  await notice(b, 'Invoice saved');
  await inPage(b, () => saveChain);
}

// The entries of the invoice list as the user reads them.
function listEntries(b) {
  return b.execute(() => [...document.querySelectorAll('#invoiceList .invoice-item')].map((el) => ({
    number: el.querySelector('.invoice-item-number').textContent,
    customer: el.querySelector('.invoice-item-customer').textContent,
    total: el.querySelector('.invoice-item-total').textContent,
    overdue: !!el.querySelector('.overdue-badge'),
    active: el.classList.contains('active'),
  })));
}

function counters(b) {
  return b.execute(() => Object.fromEntries(['cAll', 'cDraft', 'cSent', 'cPaid', 'cOverdue']
    .map((id) => [id, document.getElementById(id).textContent])));
}

// Emptying a field the way a user does, so that the page sees the input event.
async function clearField(b, el) {
  await press(el);
  await b.keys(['Control', 'a']);
  await b.keys(['Backspace']);
}

// Painting follows the DOM a frame or two later; let it catch up first.
async function shot(b, name) {
  await b.execute(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await b.saveScreenshot(path.join(SHOTS_DIR, `interface-one-${name}.png`));
}

// Net 30 from 2024-03-01 crosses the spring clock change of the western zone.
async function checkTerms(b) {
  await click(b, '+ New');
  const cases = [
    ['2024-03-01', 'net_30', '2024-03-31'],
    ['2024-03-01', 'due_on_receipt', '2024-03-01'],
    ['2024-01-31', 'net_60', '2024-03-31'],
    ['2024-12-25', 'net_7', '2025-01-01'],
  ];
  for (const [date, term, due] of cases) {
    await inPage(b, (d) => { document.getElementById('fDate').value = d; }, date);
    await (await b.$('#fTerms')).selectByAttribute('value', term);
    assert.equal(await value(b, '#fDue'), due, `${term} on ${date}`);
  }
  await (await b.$('#fTerms')).selectByAttribute('value', '');
  assert.equal(await value(b, '#fDue'), '2025-01-01', 'Custom leaves the due date');
}

test('new invoice defaults, totals, saving twice, under a western zone', async (t) => {
  // 22:30 on 1 June in Los Angeles is already 2 June in UTC.
  await withProgram(t, { tz: 'America/Los_Angeles', faketime: '2024-06-01 22:30:00' }, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await waitFor(async () => (await text(b, '#invoiceList')) === 'No invoices match this filter.',
      { what: 'the first list' });
    await click(b, '+ New');
    const form = await inPage(b, () => ({
      number: fNum.value, date: fDate.value, status: fStatus.value, currency: fCurrency.value,
      terms: fTerms.value, due: fDue.value, disc: fDiscVal.value, discType: fDiscType.value, tax: fTax.value,
      recurring: fRecurring.checked, freq: fRecurringFreq.value, freqDisabled: fRecurringFreq.disabled,
      paidShown: getComputedStyle(paidDateRow).display !== 'none', paid: fPaidDate.value,
      rows: itemsBody.rows.length, items: window._items,
      qty: itemsBody.querySelector('.qty-input').value, price: itemsBody.querySelector('.price-input').value,
      actions: [...document.querySelectorAll('.form-actions button')].map((x) => x.textContent),
      marked: document.querySelectorAll('.invoice-item.active').length,
    }));
    assert.deepEqual(form, {
      number: 'INV-0001', date: '2024-06-02', status: 'draft', currency: 'USD', terms: '', due: '',
      disc: '0', discType: 'percent', tax: '0', recurring: false, freq: 'monthly', freqDisabled: true,
      paidShown: false, paid: '2024-06-02', rows: 1, items: [NEW_LINE], qty: '1', price: '0.00',
      actions: ['Save Invoice', 'Print / PDF'], marked: 0,
    });

    await typeLine(b, 0, { description: 'Widget', qty: '2', price: '10.50' });
    assert.equal(await text(b, '#itemsBody tr:nth-child(1) .row-total'), '$21.00');
    await click(b, '+ Add line item');
    await typeLine(b, 1, { description: 'Gadget', price: '4.25' });
    await (await b.$('#fDiscVal')).setValue('10');
    await (await b.$('#fTax')).setValue('7.5');
    await (await b.$('#fCustName')).setValue('Harbour Cafe');
    assert.equal(await text(b, '#tSub'), '$25.25');
    assert.equal(await text(b, '#tTotal'), '$24.43');
    await shot(b, 'editor');

    await click(b, 'Save Invoice');
    await saved(b);
    const [listed] = await listEntries(b);
    assert.deepEqual(listed, { number: 'INV-0001', customer: 'Harbour Cafe', total: '$24.43', overdue: false, active: true });
    const id = await inPage(b, () => currentId);
    const stored = await call(b, 'get_invoice', { id });
    assert.equal(stored.subtotal, 25.25);
    assert.equal(stored.total, 24.43);
    assert.equal(stored.tax, 7.5);
    assert.equal(stored.discount_value, 10);
    assert.equal(stored.discount_type, 'percent');
    assert.equal(stored.items, '[{"description":"Widget","qty":"2","price":"10.50"},{"description":"Gadget","qty":1,"price":"4.25"}]');
    assert.equal(stored.paid_date, '', 'a draft keeps no payment date');
    assert.equal(stored.recurring_frequency, 'monthly');
    await shot(b, 'saved');

    // The second save updates the same row.
    await (await b.$('#fNotes')).setValue('Second save');
    await click(b, 'Save Invoice');
    await waitFor(async () => (await call(b, 'get_invoice', { id })).notes === 'Second save',
      { what: 'the update' });
    assert.equal((await call(b, 'list_invoices')).length, 1);

    // Two presses before the first answer still make one new invoice.
    await click(b, '+ New');
    await inPage(b, () => Promise.all([saveInvoice(), saveInvoice()]));
    assert.equal((await call(b, 'list_invoices')).length, 2);

    await checkTerms(b);
  });
});

test('payment terms and the new invoice date under an eastern zone', async (t) => {
  // 08:00 on 2 June at UTC+14 is still 1 June in UTC.
  await withProgram(t, { tz: 'Pacific/Kiritimati', faketime: '2024-06-02 08:00:00' }, async (app) => {
    const b = app.browser;
    await click(b, '+ New');
    assert.equal(await value(b, '#fDate'), '2024-06-01');
    await checkTerms(b);
  });
});

test('search, tabs, counters and the overdue mark', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    // The page's own date, which its list marks the overdue entries by.
    const today = await inPage(b, () => todayUTC());
    await seedInvoices(b, [
      { invoice_number: 'INV-0007', customer_name: 'ACME Ltd', status: 'sent', total: 120, due_date: addDaysUTC(today, 10) },
      { invoice_number: 'INV-0012', customer_name: 'Bluebell Florist', status: 'paid', total: 99.5, due_date: addDaysUTC(today, -365), paid_date: today },
      { invoice_number: 'INV-ACME-1', customer_name: 'Corner Shop', status: 'draft', total: 5, due_date: addDaysUTC(today, -1), invoice_date: '2024-05-03', currency: 'EUR' },
      { invoice_number: 'Q-9', customer_name: 'Dune Books', status: 'sent', total: 2.125, due_date: today },
      { invoice_number: '', customer_name: '' },
    ]);
    const all = { cAll: '5', cDraft: '2', cSent: '2', cPaid: '1', cOverdue: '1' };
    assert.deepEqual(await counters(b), all);
    assert.deepEqual(await listEntries(b), [
      { number: 'Draft', customer: 'No customer', total: '$0.00', overdue: false, active: false },
      { number: 'Q-9', customer: 'Dune Books', total: '$2.13', overdue: false, active: false },
      { number: 'INV-ACME-1', customer: 'Corner Shop', total: '€5.00', overdue: true, active: false },
      { number: 'INV-0012', customer: 'Bluebell Florist', total: '$99.50', overdue: false, active: false },
      { number: 'INV-0007', customer: 'ACME Ltd', total: '$120.00', overdue: false, active: false },
    ]);
    await shot(b, 'list');

    const numbersFor = async (query) => {
      const field = await b.$('#searchInput');
      if (query) await field.setValue(query); else await clearField(b, field);
      return (await listEntries(b)).map((e) => e.number);
    };
    assert.deepEqual(await numbersFor('acme'), ['INV-ACME-1', 'INV-0007']);
    assert.deepEqual(await numbersFor('0012'), ['INV-0012']);
    assert.deepEqual(await numbersFor('2024-05'), []);
    assert.equal(await text(b, '#invoiceList'), 'No invoices match this filter.');
    assert.deepEqual(await numbersFor(''), ['Draft', 'Q-9', 'INV-ACME-1', 'INV-0012', 'INV-0007']);

    const tab = async (filter) => press(await b.$(`.status-tab[data-filter="${filter}"]`));
    await tab('overdue');
    assert.deepEqual((await listEntries(b)).map((e) => e.number), ['INV-ACME-1']);
    await tab('paid');
    assert.deepEqual(await numbersFor('acme'), []);
    assert.deepEqual(await numbersFor('bluebell'), ['INV-0012']);
    assert.deepEqual(await counters(b), all, 'counters ignore the tab and the search');
    assert.deepEqual(await b.execute(() =>
      [...document.querySelectorAll('.status-tab.active')].map((x) => x.dataset.filter)), ['paid']);
    await numbersFor('');
    await tab('draft');
    assert.deepEqual((await listEntries(b)).map((e) => e.number), ['Draft', 'INV-ACME-1']);

    // The proposal counts every digit of every stored number: Q-9, INV-0012, ...
    await click(b, '+ New');
    assert.equal(await value(b, '#fNum'), 'INV-0013');
  });
});

test('stored and typed markup shows as text and runs nothing', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const evil = (tag) => `<img src=x onerror="window.__ran='${tag}'"> "q" & 'a' <b>x</b>`;
    await seedInvoices(b, [{
      invoice_number: evil('number'), customer_name: evil('name'), notes: evil('notes'),
      customer_email: evil('email'), currency: '<img src=x onerror="window.__ran=1">',
      items: JSON.stringify([{ description: evil('item'), qty: '1', price: '2' }]),
      warranty_serial: evil('serial'), payment_link: evil('link'),
    }]);
    const [entry] = await listEntries(b);
    assert.equal(entry.number, evil('number'));
    assert.equal(entry.customer, evil('name'));
    await press(await b.$('.invoice-item'));
    await waitFor(async () => (await value(b, '#fNum').catch(() => null)) === evil('number'),
      { what: 'the editor' });
    const shown = await inPage(b, () => ({
      name: fCustName.value, email: fCustEmail.value, notes: fNotes.value, serial: fSerial.value,
      link: fPaymentLink.value, item: itemsBody.querySelector('input').value,
      suggestions: [...customerList.options].map((o) => o.value),
    }));
    assert.deepEqual(shown, {
      name: evil('name'), email: evil('email'), notes: evil('notes'), serial: evil('serial'),
      link: evil('link'), item: evil('item'), suggestions: [evil('name')],
    });
    // Typed text goes the same way: a new customer name reaches the suggestions after saving.
    await (await b.$('#fCustName')).setValue(evil('typed'));
    await click(b, 'Save Invoice');
    await saved(b);
    await press(await b.$('.invoice-item'));
    await waitFor(async () => (await inPage(b, () => customerList.options.length)) === 2,
      { what: 'the name suggestions' });
    assert.deepEqual(await inPage(b, () => [...customerList.options].map((o) => o.value)),
      [evil('name'), evil('typed')]);
    assert.equal((await listEntries(b))[0].customer, evil('typed'));
    const after = await inPage(b, () => ({
      ran: window.__ran ?? null,
      images: document.querySelectorAll('img').length,
      bold: document.querySelectorAll('#invoiceList b, #mainArea b').length,
    }));
    assert.deepEqual(after, { ran: null, images: 0, bold: 0 });
  });
});

test('delete asks first; duplicate and generate next open the copy', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const [, weeklyId] = await seedInvoices(b, [
      { invoice_number: 'INV-0041', customer_name: 'Keep Me', total: 10 },
      { invoice_number: 'INV-0042', customer_name: 'Weekly Client', total: 30, recurring: 1, recurring_frequency: 'weekly', payment_terms: 'net_7', invoice_date: '2024-02-01' },
    ]);

    await openEntry(b, 'INV-0041');
    await click(b, 'Delete');
    assert.equal(await answerBox(b, { accept: false }), 'Delete this invoice?');
    assert.equal((await call(b, 'list_invoices')).length, 2);
    assert.equal(await value(b, '#fNum'), 'INV-0041');
    await click(b, 'Delete');
    await answerBox(b);
    await notice(b, 'Invoice deleted');
    assert.equal(await text(b, '#mainArea .placeholder-text'), 'Invoice deleted');
    assert.deepEqual((await listEntries(b)).map((e) => e.number), ['INV-0042']);
    assert.equal(await inPage(b, () => currentId), null);

    // The service numbers a copy from the last added invoice: INV-0042 gives INV-0043.
    await openEntry(b, 'INV-0042');
    await (await b.$('#fNotes')).setValue('not saved');
    await click(b, 'Duplicate');
    await notice(b, 'Invoice duplicated');
    await waitFor(async () => (await value(b, '#fNum')) === 'INV-0043', { what: 'the copy' });
    const copyId = await inPage(b, () => currentId);
    assert.notEqual(copyId, weeklyId);
    const copy = await call(b, 'get_invoice', { id: copyId });
    assert.equal(await value(b, '#fDate'), copy.invoice_date);
    assert.equal(await value(b, '#fNotes'), '', 'the copy holds the stored values');
    assert.equal((await listEntries(b)).find((e) => e.active).number, 'INV-0043');

    await openEntry(b, 'INV-0042');
    await click(b, 'Generate next');
    assert.equal(await answerBox(b), 'Generate the next invoice in this recurring series?');
    await notice(b, 'Next recurring invoice created');
    const nextId = await inPage(b, () => currentId);
    const next = await call(b, 'get_invoice', { id: nextId });
    assert.equal(await value(b, '#fNum'), 'INV-0044');
    assert.equal(await value(b, '#fDate'), addDaysUTC(next.invoice_date, 7));
    assert.equal(await value(b, '#fDue'), '', 'the copy has no payment term');
    assert.equal((await call(b, 'list_invoices')).length, 3);
  });
});

test('line items: catalogue price, emptied quantity, currency symbols, no lines at all', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_catalog_item', { item: { name: 'Used Fridge', price: 150 } });
    await inPage(b, () => loadCatalog());
    await click(b, '+ New');
    await typeLine(b, 0, { description: 'used fridge' });
    await waitFor(async () => (await value(b, '#itemsBody .price-input')) === '150.00',
      { what: 'the catalogue price' });
    await click(b, '+ Add line item');
    await typeLine(b, 1, { price: '20' });
    await typeLine(b, 1, { description: 'Used Fridge' });  // a line with a price keeps it
    await clearField(b, await b.$('#itemsBody tr:nth-child(2) .qty-input'));
    assert.equal(await text(b, '#itemsBody tr:nth-child(2) .row-total'), '$20.00', 'an emptied quantity counts 1');
    await click(b, '+ Add line item');
    await typeLine(b, 2, { qty: '0', price: '99' });
    assert.equal(await text(b, '#tSub'), '$170.00');
    assert.deepEqual(await inPage(b, () => window._items), [
      { description: 'used fridge', qty: 1, price: 150 },
      { description: 'Used Fridge', qty: '', price: '20' },
      { description: '', qty: '0', price: '99' },
    ]);

    await (await b.$('#fDiscType')).selectByAttribute('value', 'flat');
    await (await b.$('#fDiscVal')).setValue('200');
    assert.equal(await text(b, '#tTotal'), '$0.00', 'a discount above the subtotal stops at zero');
    await (await b.$('#fCurrency')).selectByAttribute('value', 'EUR');
    assert.deepEqual(await inPage(b, () => [
      ...[...itemsBody.querySelectorAll('.row-total')].map((c) => c.textContent),
      tSub.textContent, tTotal.textContent, fDiscType.options[1].textContent]),
    ['€150.00', '€20.00', '€0.00', '€170.00', '€0.00', '€']);

    for (let i = 0; i < 3; i++) await press(await b.$('#itemsBody .remove-row'));
    assert.equal(await text(b, '#tSub'), '€0.00');
    await click(b, 'Save Invoice');
    await saved(b);
    const id = await inPage(b, () => currentId);
    assert.equal((await call(b, 'get_invoice', { id })).items, '[]');
    await press(await b.$('.invoice-item'));
    await waitFor(async () => (await inPage(b, () => document.querySelectorAll('.form-actions button').length)) === 6,
      { what: 'the saved invoice' });
    assert.equal(await inPage(b, () => itemsBody.rows.length), 0);
    assert.equal(await value(b, '#fCurrency'), 'EUR');
  });
});

test('failed commands leave the form and the open invoice as they were', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const [goneId, keptId] = await seedInvoices(b, [
      { invoice_number: 'INV-0001', customer_name: 'Gone Soon', recurring: 1, recurring_frequency: 'weekly' },
      { invoice_number: 'INV-0002', customer_name: 'Stays' },
    ]);
    await openEntry(b, 'INV-0002');
    await call(b, 'delete_invoice', { id: goneId });  // the list still shows it
    await press(await listEntry(b, 'INV-0001'));
    await notice(b, 'Could not open invoice');
    assert.equal(await value(b, '#fNum'), 'INV-0002');
    assert.equal(await inPage(b, () => currentId), keptId);
    assert.equal((await listEntries(b)).find((e) => e.active).number, 'INV-0002');

    await call(b, 'delete_invoice', { id: keptId });
    await click(b, 'Duplicate');
    await notice(b, 'Duplicate failed');
    assert.equal(await inPage(b, () => currentId), keptId);

    // A failing save, with a service text and with an Error, keeps everything.
    for (const [failure, shown] of [['database is locked', 'Save failed: database is locked'],
      [{ message: 'disk I/O error' }, 'Save failed: disk I/O error']]) {
      await inPage(b, (f) => { DB.saveInvoice = () => Promise.reject(f); }, failure);
      await (await b.$('#fNotes')).setValue(shown);
      await click(b, 'Save Invoice');
      await notice(b, shown);
      assert.equal(await inPage(b, () => currentId), keptId);
      assert.equal(await value(b, '#fNotes'), shown);
    }
  });
});

// The host gives its bridge to the top frame only, so a frame of our own page
// is the page without a bridge; loading db.js into it again after planting a
// recording bridge shows what each DB method hands to the bridge.
test('data access: one command per method, answers untouched, a notice without the bridge', async (t) => {
  await withProgram(t, {}, async (app) => {
    const got = await inPage(app.browser, () => new Promise((resolve, reject) => {
      const frame = document.createElement('iframe');
      frame.src = 'index.html';
      frame.onload = () => {
        const w = frame.contentWindow;
        const body = w.document.body;
        const style = w.getComputedStyle(body.firstElementChild);
        const notice = {
          text: body.innerText.trim(), db: typeof w.DB, tag: body.firstElementChild.tagName,
          padding: style.padding, color: style.color, font: style.fontFamily,
        };
        const load = (bridge) => new Promise((done) => {
          w.__BRIDGE__ = bridge;
          const script = w.document.createElement('script');
          script.src = 'db.js';
          script.onload = done;
          w.document.head.appendChild(script);
        });
        const calls = [];
        const record = (...args) => {
          calls.push(args);
          return args[0] === 'save_invoice' ? Promise.reject('UNIQUE constraint failed') : Promise.resolve({ answer: args[0] });
        };
        load({ core: {} })
          .then(() => { notice.coreless = typeof w.DB; })
          .then(() => load({ core: { invoke: record } }))
          .then(async () => {
            const DB = w.DB;
            const answers = [
              await DB.listInvoices(), await DB.getInvoice(7), await DB.deleteInvoice(7), await DB.duplicateInvoice(7),
              await DB.getBusiness(), await DB.saveBusiness({ name: 'B' }), await DB.saveLogo('data:x'), await DB.removeLogo(),
              await DB.listCustomers(), await DB.saveCustomer({ name: 'C' }), await DB.deleteCustomer(3),
              await DB.listCatalog(), await DB.saveCatalogItem({ name: 'I', price: 1 }), await DB.deleteCatalogItem(4),
              await DB.getProducts(), await DB.exportCsv(), await DB.openUrl('mailto:a@b.example'),
            ];
            const failed = await DB.saveInvoice({ id: 0 }).then(() => 'resolved', (e) => e);
            resolve({ notice, calls, answers: answers.map((x) => x.answer), failed, methods: Object.keys(DB).length });
          }, reject);
      };
      document.body.appendChild(frame);
    }));
    assert.deepEqual(got.notice, {
      text: 'This app must run inside the Brindlewick Invoice desktop window.', db: 'undefined', tag: 'DIV',
      padding: '40px', color: 'rgb(185, 28, 28)', font: 'sans-serif', coreless: 'undefined',
    });
    assert.deepEqual(got.calls, [
      ['list_invoices'], ['get_invoice', { id: 7 }], ['delete_invoice', { id: 7 }], ['duplicate_invoice', { id: 7 }],
      ['get_business'], ['save_business', { business: { name: 'B' } }], ['save_logo', { logo: 'data:x' }], ['remove_logo'],
      ['list_customers'], ['save_customer', { customer: { name: 'C' } }], ['delete_customer', { id: 3 }],
      ['list_catalog'], ['save_catalog_item', { item: { name: 'I', price: 1 } }], ['delete_catalog_item', { id: 4 }],
      ['get_products'], ['export_csv'], ['open_url', { url: 'mailto:a@b.example' }],
      ['save_invoice', { invoice: { id: 0 } }],
    ]);
    assert.deepEqual(got.answers, got.calls.slice(0, 17).map((c) => c[0]));
    assert.equal(got.failed, 'UNIQUE constraint failed');
    assert.equal(got.methods, 18);
  });
});

test('rounding and helpers in the window\'s script engine', async (t) => {
  await withProgram(t, {}, async (app) => {
    const got = await inPage(app.browser, () => ({
      fmt: [[2.125, 'USD'], [1.005, 'USD'], [-2.125, 'USD'], [-5, 'USD'], [12.5, 'EUR'], [null, 'JPY'],
        ['3.5', 'CHF'], [0.1 + 0.2, ''], [24.429375, 'GBP'], [-0.001, 'USD'], [1e21, 'USD']]
        .map(([a, c]) => fmt(a, c)),
      round: [2.125, 1.005, 0.1 + 0.1 + 0.1, 24.429375].map(round2),
      esc: [esc(`&<>"'`), esc(null), esc(0)],
    }));
    assert.deepEqual(got, {
      fmt: ['$2.13', '$1.00', '$-2.13', '$-5.00', '€12.50', '¥0.00', 'CHF3.50', '$0.30', '£24.43', '$0.00',
        '$1000000000000000000000.00'],
      round: [2.13, 1, 0.3, 24.43],
      esc: [`&amp;&lt;&gt;&quot;'`, '', '0'],
    });
  });
});
