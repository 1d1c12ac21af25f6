// What the user typed is what is stored, quick presses store once, and loads that fail are
// told rather than shown as empty books, driven through the real program's window.
import assert from 'node:assert/strict';
import test from 'node:test';
import {
  answerBox, answeredCalls, button, call, click, holdAnswers, inPage, invoke, listEntry, makeSandbox, notice,
  noticesSoFar, openEntry, press, recordCalls, recordNotices, releaseAnswer, seed, seedInvoices, setField,
  shownNotice, sqlite, waitFor, waitForOpened, whileRefusing, withProgram,
} from './lib/index.mjs';

const BAD_TEXT = "CAST(X'41FF42' AS TEXT)";

const value = async (b, selector) => (await b.$(selector)).getValue();
const waitForNotice = (b, text) => waitFor(async () => (await shownNotice(b)) === text,
  { what: `the load notice ${JSON.stringify(text)}` });

// Saves the open form and waits until the page's save chain has settled.
async function save(b) {
  await click(b, 'Save Invoice');
  await notice(b, 'Invoice saved');
  await inPage(b, () => saveChain);
}

// Runs seedFn(app) on a fresh program, changes its database with `sql` while it is closed,
// then runs checkFn(app) on the program started again on that database.
async function restartedOn(t, { seedFn, sql, checkFn }) {
  const box = await makeSandbox();
  try {
    await withProgram(t, { sandbox: box }, seedFn);
    sqlite(box, sql);
    await withProgram(t, { sandbox: box }, checkFn);
  } finally {
    await box.remove();
  }
}

test('an edited field stores what was typed, after a save too and when the edit ends where it began', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const untouched = { customer_address: 'Line 1\nLine 2', notes: '\nfirst line' };
    const firstId = await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0001',
      due_date: '2024-5-1', customer_email: ' ann@x.example ', ...untouched }) });
    const secondId = await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0002',
      due_date: '2024-5-1', customer_email: ' cy@x.example ' }) });
    await call(b, 'save_business', { business: { name: 'Acme', email: ' hi@acme.example ', currency: 'USD' } });
    await inPage(b, () => init());
    const stored = async (id) => {
      const inv = await call(b, 'get_invoice', { id });
      return { due_date: inv.due_date, customer_email: inv.customer_email,
        customer_address: inv.customer_address, notes: inv.notes };
    };

    await openEntry(b, 'INV-0001');
    await setField(b, '#fDue', '2025-01-10');
    await setField(b, '#fCustEmail', 'bob@x.example');
    await save(b);
    assert.deepEqual(await stored(firstId), { due_date: '2025-01-10', customer_email: 'bob@x.example', ...untouched });
    // The next save compares with what the last one stored.
    await setField(b, '#fDue', '');
    await setField(b, '#fCustEmail', 'ann@x.example');
    await save(b);
    assert.deepEqual(await stored(firstId), { due_date: '', customer_email: 'ann@x.example', ...untouched });
    assert.equal(await (await listEntry(b, 'INV-0001')).$('.overdue-badge').isExisting(), false);

    // Edits that end at what the fields showed: an empty date, a trimmed address.
    await openEntry(b, 'INV-0002');
    assert.deepEqual([await value(b, '#fDue'), await value(b, '#fCustEmail')], ['', 'cy@x.example']);
    await setField(b, '#fDue', '');
    await setField(b, '#fCustEmail', 'cy@x.example');
    await save(b);
    assert.deepEqual(await stored(secondId), { due_date: '', customer_email: 'cy@x.example',
      customer_address: '', notes: '' });

    await click(b, 'Business');
    await setField(b, '#bizEmail', 'hi@acme.example');
    await click(b, 'Save', '//div[@id="bizModal"]');
    await notice(b, 'Business info saved');
    assert.equal((await call(b, 'get_business')).email, 'hi@acme.example');
  });
});

test('an edit made while a save waits for its answer is sent by the next save', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const id = await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0001',
      customer_email: ' ann@x.example ' }) });
    await inPage(b, () => init());
    await openEntry(b, 'INV-0001');
    await holdAnswers(b, 'saveInvoice');
    await click(b, 'Save Invoice');
    // Typed over while the first save waits, ending at what the field showed.
    await setField(b, '#fCustEmail', 'ann@x.example');
    await releaseAnswer(b);
    await notice(b, 'Invoice saved');
    await inPage(b, () => saveChain);
    assert.equal((await call(b, 'get_invoice', { id })).customer_email, ' ann@x.example ');
    await save(b);
    assert.equal((await call(b, 'get_invoice', { id })).customer_email, 'ann@x.example');
  });
});

test('two saves of a new invoice store one row, whatever is on screen when they are answered', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const otherId = await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0001', customer_name: 'Other' }) });
    await inPage(b, () => init());
    const leave = [
      ['another invoice opened', () => openEntry(b, 'INV-0001'), otherId],
      ['"+ New" pressed', () => click(b, '+ New'), null],
    ];
    for (const [how, leaveForm, shownId] of leave) {
      await click(b, '+ New');
      const number = await value(b, '#fNum');
      await setField(b, '#fCustName', 'New Customer');
      await holdAnswers(b, 'saveInvoice');
      await click(b, 'Save Invoice');
      await setField(b, '#fNotes', 'second press');
      await click(b, 'Save Invoice');
      await leaveForm();
      await releaseAnswer(b);
      await inPage(b, () => saveChain);
      const rows = (await call(b, 'list_invoices')).filter((inv) => inv.invoice_number === number);
      assert.equal(rows.length, 1, how);
      assert.equal((await call(b, 'get_invoice', { id: rows[0].id })).notes, 'second press', how);
      assert.equal(await inPage(b, () => currentId), shownId, how);
    }
    assert.equal((await call(b, 'list_invoices')).length, 3);
  });
});

test('a second press of Duplicate or "Generate next" while the first waits makes no second copy', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0001', recurring: 1,
      recurring_frequency: 'weekly' }) });
    await inPage(b, () => init());
    const presses = [
      ['Duplicate', async () => {}, 'Invoice duplicated'],
      ['Generate next', async () => assert.equal(await answerBox(b),
        'Generate the next invoice in this recurring series?'), 'Next recurring invoice created'],
    ];
    let rows = 1;
    for (const [label, confirmFirst, done] of presses) {
      await openEntry(b, 'INV-0001');
      await holdAnswers(b, 'duplicateInvoice');
      const pressed = await button(b, label);
      await press(pressed);
      await confirmFirst();
      await press(pressed);
      await releaseAnswer(b);
      await notice(b, done);
      rows++;
      await waitFor(async () => (await value(b, '#fNum')) === `INV-000${rows}`,
        { what: `the copy of ${label}` });
      assert.equal(await b.execute(() => window.__hold.calls), 1, label);
      assert.equal((await call(b, 'list_invoices')).length, rows, label);
    }
  });
});

test('customers and a catalogue that cannot be loaded are told, and a failed Remove too', async (t) => {
  const told = {};
  await restartedOn(t, {
    seedFn: async (app) => {
      const b = app.browser;
      for (const name of ['Ann', 'Bob']) {
        await call(b, 'save_invoice', { invoice: seed({ invoice_number: `INV-${name}`, customer_name: name }) });
      }
      for (const name of ['Fridge', 'Stove']) await call(b, 'save_catalog_item', { item: { name, price: 10 } });
    },
    sql: `UPDATE customers SET name = ${BAD_TEXT} WHERE name = 'Bob';
      UPDATE catalog SET name = ${BAD_TEXT} WHERE name = 'Stove';`,
    checkFn: async (app) => {
      const b = app.browser;
      // Runs `act` and waits until the catalogue it loads again is drawn: the page draws
      // it once the load's last call, getProducts, is answered. Resolves the calls made.
      const reloadingCatalog = async (act) => {
        await recordCalls(b, ['listCatalog', 'getProducts']);
        await act();
        return answeredCalls(b, 'getProducts');
      };
      await recordNotices(b);
      told.customers = `Customers could not be loaded: ${(await invoke(b, 'list_customers')).error}`;
      told.catalog = `Catalog could not be loaded: ${(await invoke(b, 'list_catalog')).error}`;
      assert.match(told.customers, /invalid utf-8 sequence$/);
      await waitForNotice(b, `${told.customers}\n${told.catalog}`);

      // The picker and the catalogue ask again, and say why they list nothing.
      await click(b, '+ New');
      await click(b, 'Pick from saved');
      assert.equal(await answerBox(b), told.customers);
      const asked = await reloadingCatalog(() => click(b, 'Catalog'));
      assert.deepEqual(asked.map((c) => c.method), ['listCatalog', 'getProducts']);
      assert.equal(await b.$('#catalogList').getText(), told.catalog);
      await click(b, 'Done');

      // Mended by other means: the next asking loads them, and the notice goes.
      sqlite(app.sandbox, "UPDATE customers SET name = 'Bob' WHERE id = 2; UPDATE catalog SET name = 'Stove' WHERE id = 2;");
      await click(b, 'Pick from saved');
      assert.equal(await answerBox(b, { accept: false }),
        'Select a customer by number:\n\n1. Ann\n2. Bob');
      await waitForNotice(b, told.catalog);
      await reloadingCatalog(() => click(b, 'Catalog'));
      assert.equal(await shownNotice(b), null);
      assert.deepEqual(await b.execute(() => [...document.querySelectorAll('#catalogList .catalog-name')]
        .map((el) => el.textContent)), ['Fridge', 'Stove']);

      // A removal the service refuses is told, and the item stays.
      sqlite(app.sandbox, "CREATE TRIGGER keep_items BEFORE DELETE ON catalog BEGIN SELECT RAISE(ABORT, 'items are kept'); END;");
      await reloadingCatalog(async () => {
        await press(await b.$('//div[@class="catalog-row"][span[text()="Fridge"]]//button'));
        assert.equal(await answerBox(b), 'Remove this item from your catalog?');
      });
      await notice(b, 'Remove failed: items are kept');
      assert.deepEqual((await call(b, 'list_catalog')).map((it) => it.name), ['Fridge', 'Stove']);
      assert.ok(await b.$('//div[@class="catalog-row"][span[text()="Fridge"]]').isExisting());
    },
  });
});

test('while the invoices cannot be loaded, the dashboard and sharing say so', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0001', customer_name: 'Ann',
      customer_email: 'ann@x.example', customer_phone: '+1 214 555 1234', status: 'draft' }) });
    await call(b, 'save_invoice', { invoice: seed({ invoice_number: 'INV-0002', customer_name: 'Bob',
      status: 'sent', total: 40 }) });
    await inPage(b, () => init());
    await openEntry(b, 'INV-0001');
    // The list breaks by other means; the next save's reload finds it so.
    sqlite(app.sandbox, `UPDATE invoices SET customer_name = ${BAD_TEXT} WHERE id = 2;`);
    await save(b);
    const told = `Invoices could not be loaded: ${(await invoke(b, 'list_invoices')).error}`;
    await waitForNotice(b, told);

    for (const via of ['Email', 'WhatsApp']) {
      await click(b, via);
      await notice(b, 'Not shared: the invoices could not be loaded');
    }
    assert.equal(await value(b, '#fStatus'), 'draft');
    assert.equal((await call(b, 'get_invoice', { id: 1 })).status, 'draft');

    await click(b, 'Reports');
    await waitFor(async () => (await b.$('#mainArea .dashboard .load-notice').isExisting()),
      { what: 'the dashboard' });
    assert.equal(await b.$('#mainArea .dashboard .load-notice').getText(),
      'The figures cannot be worked out because the invoices could not be loaded.');
    assert.equal(await b.$('#mainArea .stat-grid').isExisting(), false);

    // Mended: the next "Reports" loads the list and works the figures out.
    sqlite(app.sandbox, "UPDATE invoices SET customer_name = 'Bob' WHERE id = 2;");
    await click(b, 'Reports');
    await waitFor(() => b.$('#mainArea .stat-grid').isExisting(), { what: 'the figures' });
    assert.equal(await shownNotice(b), null);
    assert.deepEqual(await b.execute(() => [...document.querySelectorAll('.stat-card__value')].map((el) => el.textContent)),
      ['$0.00', '$40.00', '$0.00', '2']);
  });
});

test('"+ New" proposes no number from a profile that did not load, and asks for it again', async (t) => {
  await restartedOn(t, {
    seedFn: async (app) => {
      await call(app.browser, 'save_business', { business: { name: 'Acme', currency: 'USD', invoice_prefix: 'AC-' } });
      await call(app.browser, 'save_invoice', { invoice: seed({ invoice_number: 'AC-0001' }) });
    },
    sql: "UPDATE business SET logo = CAST(X'6461746112FF' AS TEXT) WHERE id = 1;",
    checkFn: async (app) => {
      const b = app.browser;
      await waitForNotice(b, `Business profile could not be loaded: ${(await invoke(b, 'get_business')).error}`);
      await click(b, '+ New');
      await waitFor(() => b.$('#fNum').isExisting(), { what: 'the editor' });
      assert.equal(await value(b, '#fNum'), '');
      sqlite(app.sandbox, 'UPDATE business SET logo = NULL WHERE id = 1;');
      await click(b, '+ New');
      await waitFor(async () => (await value(b, '#fNum')) === 'AC-0002',
        { what: 'the number after the stored prefix' });
      assert.equal(await shownNotice(b), null);
    },
  });
});

test('"+ New" still opens after a number too long for the engine\'s whole numbers', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await call(b, 'save_invoice', { invoice: seed({ invoice_number: `INV-${'9'.repeat(400000)}` }) });
    await inPage(b, () => init());
    await click(b, '+ New');
    await waitFor(() => b.$('#fNum').isExisting(), { what: 'the editor' });
    assert.equal(await value(b, '#fNum'), '');
  });
});

test('a share marks the invoice it was pressed for once its link opened, whatever is shown by then', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const customer = { customer_name: 'Ann', customer_email: 'ann@x.example', customer_phone: '+1 214 555 1234' };
    const ids = await seedInvoices(b, [{ invoice_number: 'INV-0001', ...customer }, { invoice_number: 'INV-0002', ...customer }]);
    const cases = [
      ['Email', 'INV-0001', ids[0], '+ New', async () => {
        assert.deepEqual([await value(b, '#fNum'), await value(b, '#fStatus')], ['INV-0003', 'draft']);
      }],
      ['WhatsApp', 'INV-0002', ids[1], 'Reports', async () => {
        assert.ok(await b.$('#mainArea .stat-grid').isExisting());
      }],
    ];
    for (const [via, number, id, leaveBy, stillShown] of cases) {
      await openEntry(b, number);
      await holdAnswers(b, 'openUrl');
      await click(b, via);
      await click(b, leaveBy);
      await releaseAnswer(b);
      await notice(b, 'Invoice saved');
      await inPage(b, () => saveChain);
      assert.equal((await call(b, 'get_invoice', { id })).status, 'sent', via);
      assert.equal((await call(b, 'list_invoices')).length, 2, via);
      await stillShown();
    }
    assert.equal((await waitForOpened(app.sandbox, 2)).length, 2);
  });
});

test('the customer picker fills the form it was opened for, or none', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await seedInvoices(b, [{ invoice_number: 'INV-0001', customer_name: 'Ann', customer_email: 'ann@x.example' }]);
    await openEntry(b, 'INV-0001');
    // The customers fail to load once, so the picker asks for them again.
    await whileRefusing(b, 'listCustomers', 'offline', () => inPage(b, () => loadCustomers()));
    await inPage(b, () => {
      window.__prompts = [];
      window.prompt = (text) => { window.__prompts.push(text); return '1'; };
    });
    await holdAnswers(b, 'listCustomers');
    await click(b, 'Pick from saved');
    await click(b, '+ New');
    await releaseAnswer(b);
    // The picker goes on as the customers are taken in, which clears their notice.
    await waitFor(async () => (await shownNotice(b)) === null, { what: 'the customers to load' });
    assert.deepEqual(await b.execute(() => window.__prompts), []);
    assert.equal(await value(b, '#fCustName'), '');

    await click(b, 'Pick from saved');
    await waitFor(async () => (await value(b, '#fCustName')) === 'Ann', { what: 'the picked customer' });
    assert.deepEqual(await b.execute(() => window.__prompts),
      ['Select a customer by number:\n\n1. Ann — ann@x.example']);
    assert.equal(await value(b, '#fCustEmail'), 'ann@x.example');
  });
});

test('a list load that a newer one overtook ends with the newer one\'s outcome', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await seedInvoices(b, [{ invoice_number: 'INV-0001', customer_name: 'Ann', customer_email: 'ann@x.example' }]);
    await openEntry(b, 'INV-0001');
    await whileRefusing(b, 'listInvoices', 'offline', () => inPage(b, () => loadList()));
    await waitFor(async () => (await shownNotice(b)) === 'Invoices could not be loaded: offline',
      { what: 'the load notice' });
    // The share asks for the list again, then the dashboard does; the share's load is answered first.
    await holdAnswers(b, 'listInvoices', 2);
    await click(b, 'Email');
    await click(b, 'Reports');
    await waitFor(() => b.execute(() => window.__hold.releases.length === 2), { what: 'both loads' });
    await releaseAnswer(b, 0);
    await releaseAnswer(b, 1);
    await waitFor(() => b.$('#mainArea .stat-grid').isExisting(), { what: 'the figures' });
    const told = await waitFor(async () => {
      const shown = await noticesSoFar(b);
      return shown.includes('Invoice saved') && shown;
    }, { what: 'the share\'s save' });
    assert.deepEqual(told, ['Invoice saved']);
    assert.match((await waitForOpened(app.sandbox, 1))[0], /^mailto:ann%40x\.example\?subject=Invoice%20INV-0001%20/);
    assert.equal((await call(b, 'get_invoice', { id: 1 })).status, 'sent');
  });
});
