// Business profile and logo, customers and catalogue, dashboard, sharing,
// printing, CSV export and their notices, driven through the real program.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import test from 'node:test';
import {
  PROGRAM, SHOTS_DIR, answerBox, answeredCalls, applyEnv, bridgeSettled, call, cancelDialog, click,
  findWindows, inPage, lineField, mainWindow, notice, noticesSoFar, openEntry, openedUrls, pause, pressKeys,
  recordCalls, recordNotices, recordedCalls, saveAs, screenshot, seedInvoices, setField, typeLine, waitFor,
  waitForOpened, whileRefusing, withProgram, xdotool,
} from './lib/index.mjs';
import { startDisplay } from './lib/display.mjs';
import { run, spawnTracked, stopChild } from './lib/proc.mjs';

const LOGO_LIMIT = 2 * 1024 * 1024;

// A box that the answered one led to would be open once the page has taken
// the answers to every command it sent.
async function noBox(b) {
  await bridgeSettled(b);
  assert.equal(await b.getAlertText().catch(() => null), null, 'no message box is open');
}

const inBiz = '//div[@id="bizModal"]';
const inCatalog = '//div[@id="catalogModal"]';

const fieldValues = (b, ids) => b.execute((list) => list.map((id) => document.getElementById(id).value), ids);

async function openNew(b) {
  await click(b, '+ New');
  await waitFor(() => b.$('#fNum').isExisting(), { what: 'the editor' });
}

// A file of exactly `size` bytes: a small real PNG, padded after its end chunk.
async function pngOfSize(file, size, colour) {
  await run('convert', ['-size', '120x60', `xc:${colour}`, file]);
  const png = await fs.readFile(file);
  assert.ok(png.length < size);
  await fs.writeFile(file, Buffer.concat([png, Buffer.alloc(size - png.length)]));
  return file;
}

// The page as the web view draws it (a capture of the X screen can lag behind it),
// once the toast and dialog transitions have run and a frame has been painted.
async function pageShot(b, name) {
  await fs.mkdir(SHOTS_DIR, { recursive: true });
  await waitFor(() => b.execute(() => document.getAnimations().every((a) => a.playState !== 'running')),
    { what: 'the transitions to end' });
  await inPage(b, () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await b.saveScreenshot(path.join(SHOTS_DIR, `${name}.png`));
}

async function chooseLogo(b, file) {
  const input = await b.$('#logoFile');
  // Not awaited on its own: an alert raised by the change handler holds the command open.
  return b.elementSendKeys(input.elementId, file);
}

test('business profile and logo', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    const files = path.join(app.sandbox.out, 'logos');
    await fs.mkdir(files);
    await recordNotices(b);

    await click(b, 'Business');
    assert.equal(await b.execute(() => document.getElementById('bizModal').classList.contains('open')), true);
    assert.deepEqual(await fieldValues(b, ['bizName', 'bizEmail', 'bizPhone', 'bizAddress', 'bizCurrency', 'bizPrefix']),
      ['My Business', '', '', '', 'USD', 'INV-']);
    assert.deepEqual(await b.execute(() => ({
      preview: document.getElementById('logoImg').textContent,
      remove: getComputedStyle(document.getElementById('removeLogoBtn')).display,
      options: [...document.getElementById('bizCurrency').options].map((o) => [o.value, o.textContent]).slice(0, 3),
      count: document.getElementById('bizCurrency').options.length,
      accept: document.getElementById('logoFile').accept,
    })), {
      preview: 'No logo', remove: 'none',
      options: [['USD', 'USD — US Dollar ($)'], ['EUR', 'EUR — Euro (€)'], ['GBP', 'GBP — British Pound (£)']],
      count: 16, accept: 'image/png,image/jpeg,image/gif,image/webp,image/svg+xml',
    });

    // A file of exactly 2 MiB is stored whole and shown.
    const exact = await pngOfSize(path.join(files, 'exact.png'), LOGO_LIMIT, '#1768FF');
    await chooseLogo(b, exact);
    await notice(b, 'Logo uploaded');
    const expectedLogo = `data:image/png;base64,${(await fs.readFile(exact)).toString('base64')}`;
    assert.equal(expectedLogo.length - 'data:image/png;base64,'.length, 2796204);
    assert.equal((await call(b, 'get_business')).logo, expectedLogo);
    await waitFor(() => b.execute(() => {
      const img = document.querySelector('#logoImg img');
      return img && img.complete && img.naturalWidth === 120;
    }), { what: 'the logo image in the preview' });
    assert.equal(await b.execute(() => getComputedStyle(document.getElementById('removeLogoBtn')).display), 'inline-flex');
    await pageShot(b, 'business-dialog');

    // One byte more is refused before anything is sent.
    const tooBig = await pngOfSize(path.join(files, 'too-big.png'), LOGO_LIMIT + 1, '#ef4444');
    const sending = chooseLogo(b, tooBig);
    assert.equal(await answerBox(b), 'Image too large — keep it under 2MB');
    await sending;
    assert.equal((await call(b, 'get_business')).logo, expectedLogo);
    assert.equal(await b.execute(() => bizData.logo.length), expectedLogo.length);

    // A failing store is reported by an alert and changes nothing.
    await whileRefusing(b, 'saveLogo', 'disk I/O error', async () => {
      const failing = chooseLogo(b, await pngOfSize(path.join(files, 'small.png'), 2000, '#22c55e'));
      assert.equal(await answerBox(b), 'Upload failed');
      await failing;
    });
    assert.equal(await b.execute(() => bizData.logo === document.querySelector('#logoImg img').src), true);

    // Saving the profile: values as typed, an empty prefix sent as INV-, the logo untouched.
    await (await b.$('#bizName')).setValue('Brindle & Co <Ltd>');
    await (await b.$('#bizEmail')).setValue('billing@brindle.example');
    await (await b.$('#bizPhone')).setValue('+44 20 7946 0000');
    await setField(b, '#bizAddress', '1 Mill Lane\nLeeds');
    await (await b.$('#bizCurrency')).selectByAttribute('value', 'EUR');
    await (await b.$('#bizPrefix')).clearValue();
    assert.equal(await b.execute(() => document.getElementById('bizPrefix').maxLength), 10);
    await click(b, 'Save', inBiz);
    await notice(b, 'Business info saved');
    assert.equal(await b.execute(() => document.getElementById('bizModal').classList.contains('open')), false);
    assert.deepEqual(await call(b, 'get_business'), {
      name: 'Brindle & Co <Ltd>', email: 'billing@brindle.example', phone: '+44 20 7946 0000',
      address: '1 Mill Lane\nLeeds', logo: expectedLogo, currency: 'EUR', invoice_prefix: 'INV-',
    });

    // Cancel keeps the typed text for the next opening; nothing is stored.
    await click(b, 'Business');
    await (await b.$('#bizName')).setValue('Edited but not saved');
    await click(b, 'Cancel', inBiz);
    await click(b, 'Business');
    assert.equal(await b.$('#bizName').getValue(), 'Edited but not saved');
    assert.equal((await call(b, 'get_business')).name, 'Brindle & Co <Ltd>');

    // A failing save keeps the dialog open and the profile in use unchanged.
    await whileRefusing(b, 'saveBusiness', 'database is locked', async () => {
      await click(b, 'Save', inBiz);
      await notice(b, 'Save failed');
    });
    assert.equal(await b.execute(() => document.getElementById('bizModal').classList.contains('open')), true);
    assert.equal(await b.execute(() => bizData.name), 'Brindle & Co <Ltd>');
    await setField(b, '#bizName', 'Brindle & Co <Ltd>');

    // A failed removal keeps the logo and says so.
    await whileRefusing(b, 'removeLogo', 'database is locked', async () => {
      await click(b, 'Remove', inBiz);
      assert.equal(await answerBox(b), 'Remove the logo?');
      await notice(b, 'Remove failed');
    });
    assert.equal(await b.execute(() => !!document.querySelector('#logoImg img') && bizData.logo.length), expectedLogo.length);

    // The printed page shows the logo with the name under it.
    await click(b, 'Cancel', inBiz);
    await openNew(b);
    assert.deepEqual(await inPage(b, () => {
      const box = document.createElement('div');
      box.innerHTML = buildPrintHTML();
      return [box.querySelector('.brand-logo').getAttribute('src') === bizData.logo,
        box.querySelector('.biz-name').textContent, !!box.querySelector('.brand-block .logo')];
    }), [true, 'Brindle & Co <Ltd>', false]);

    // Removal: Cancel changes nothing; OK removes it, and the printed page shows the name.
    await click(b, 'Business');
    await click(b, 'Remove', inBiz);
    assert.equal(await answerBox(b, { accept: false }), 'Remove the logo?');
    await noBox(b);
    assert.equal((await call(b, 'get_business')).logo, expectedLogo);
    await click(b, 'Remove', inBiz);
    assert.equal(await answerBox(b), 'Remove the logo?');
    await notice(b, 'Logo removed');
    assert.equal((await call(b, 'get_business')).logo, '');
    assert.deepEqual(await b.execute(() => [document.getElementById('logoImg').textContent,
      getComputedStyle(document.getElementById('removeLogoBtn')).display, bizData.logo]), ['No logo', 'none', null]);
    await click(b, 'Cancel', inBiz);
    assert.deepEqual(await inPage(b, () => {
      const box = document.createElement('div');
      box.innerHTML = buildPrintHTML();
      return [box.querySelector('.brand-block .logo').textContent, !!box.querySelector('.brand-logo'),
        box.querySelector('.biz-detail').innerHTML];
    }), ['Brindle & Co <Ltd>', false,
      'billing@brindle.example<br>+44 20 7946 0000<br>1 Mill Lane<br>Leeds']);
  });
});

test('saved customers: autofill and the numbered picker', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const fields = ['fCustName', 'fCustEmail', 'fCustPhone', 'fCustAddr'];

    // With no saved customer the picker only explains.
    await openNew(b);
    await click(b, 'Pick from saved');
    assert.equal(await answerBox(b), 'No saved customers yet. They are auto-saved when you create invoices.');

    for (const c of [
      { name: 'bob jones', email: '', phone: '555-0202', address: '2 Oak Ave' },
      { name: 'Alice Smith', email: 'alice@example.com', phone: '+1 555 0101', address: '1 Elm St' },
      { name: 'Zed Ltd', email: 'zed@example.com', phone: '', address: '' },
    ]) await call(b, 'save_customer', { customer: { id: 0, notes: '', ...c } });
    await inPage(b, () => init());
    await openNew(b);
    assert.deepEqual(await b.execute(() => [...document.querySelectorAll('#customerList option')].map((o) => o.value)),
      ['Alice Smith', 'Zed Ltd', 'bob jones']);

    // Typing the name in other letter case fills the empty fields only.
    await (await b.$('#fCustPhone')).setValue('keep me');
    await (await b.$('#fCustName')).setValue('aLICE sMITH');
    assert.deepEqual(await fieldValues(b, fields), ['aLICE sMITH', 'alice@example.com', 'keep me', '1 Elm St']);

    // A partial name, or the name pasted with a trailing blank, fills nothing.
    await openNew(b);
    await (await b.$('#fCustName')).setValue('Alic');
    await setField(b, '#fCustName', 'Alice Smith ');
    assert.deepEqual(await fieldValues(b, fields), ['Alice Smith ', '', '', '']);

    // The picker lists the customers in the service's order and overwrites all four fields.
    await click(b, 'Pick from saved');
    assert.equal(await answerBox(b, { reply: '2' }),
      'Select a customer by number:\n\n1. Alice Smith — alice@example.com\n2. Zed Ltd — zed@example.com\n3. bob jones');
    assert.deepEqual(await fieldValues(b, fields), ['Zed Ltd', 'zed@example.com', '', '']);
    await click(b, 'Pick from saved');
    await answerBox(b, { reply: '3abc' });
    assert.deepEqual(await fieldValues(b, fields), ['bob jones', '', '555-0202', '2 Oak Ave']);
    await click(b, 'Pick from saved');
    await answerBox(b, { reply: ' 2abc' });
    assert.deepEqual(await fieldValues(b, fields), ['Zed Ltd', 'zed@example.com', '', '']);

    // Replies that name no customer, and Cancel, change nothing.
    for (const answer of [{ reply: '0' }, { reply: '-1' }, { reply: '4' }, { reply: '' }, { reply: 'two' }, { accept: false }]) {
      await click(b, 'Pick from saved');
      await answerBox(b, answer);
      assert.deepEqual(await fieldValues(b, fields), ['Zed Ltd', 'zed@example.com', '', ''], JSON.stringify(answer));
    }
    await bridgeSettled(b);  // a notice after a command's answer would be recorded by now
    assert.deepEqual(await noticesSoFar(b), []);
  });
});

test('catalogue dialog and prices taken from it', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const listed = () => b.execute(() => [...document.querySelectorAll('#catalogList .catalog-row')]
      .map((r) => [r.querySelector('.catalog-name').textContent, r.querySelector('.catalog-price').textContent]));

    await click(b, 'Catalog');
    assert.equal(await b.$('#catalogList').getText(), 'No saved items yet. Add your first above.');

    // A missing name stops before anything is sent.
    for (const name of ['', '   ']) {
      await setField(b, '#catName', name);
      await click(b, 'Add', inCatalog);
      assert.equal(await answerBox(b), 'Enter an item name.');
    }
    assert.deepEqual(await call(b, 'list_catalog'), []);

    const add = async (name, price) => {
      await (await b.$('#catName')).setValue(name);
      await setField(b, '#catPrice', price);
      await click(b, 'Add', inCatalog);
      await notice(b, 'Item saved');
    };
    await add('  Used Fridge ', '150');
    assert.deepEqual(await fieldValues(b, ['catName', 'catPrice']), ['', '']);
    await add('Used Fridge', '');
    await add('Cable', '-5');
    assert.deepEqual(await listed(), [['Cable', '$-5.00'], ['Used Fridge', '$150.00'], ['Used Fridge', '$0.00']]);
    assert.deepEqual((await call(b, 'list_catalog')).map((i) => [i.name, i.price]),
      [['Cable', -5], ['Used Fridge', 150], ['Used Fridge', 0]]);

    // A failing store keeps what was typed.
    await whileRefusing(b, 'saveCatalogItem', 'database is locked', async () => {
      await (await b.$('#catName')).setValue('Freezer');
      await setField(b, '#catPrice', '99');
      await click(b, 'Add', inCatalog);
      await notice(b, 'Save failed');
    });
    assert.deepEqual(await fieldValues(b, ['catName', 'catPrice']), ['Freezer', '99']);
    await setField(b, '#catName', '');
    await setField(b, '#catPrice', '');

    // Removing one of two equal names: Cancel keeps it, OK leaves the other.
    const removeThird = async () => (await b.$('#catalogList .catalog-row:nth-child(3) button')).click();
    await removeThird();
    assert.equal(await answerBox(b, { accept: false }), 'Remove this item from your catalog?');
    await noBox(b);
    assert.equal((await listed()).length, 3);
    await removeThird();
    assert.equal(await answerBox(b), 'Remove this item from your catalog?');
    await waitFor(async () => (await listed()).length === 2, { what: 'the list without the item' });
    assert.deepEqual(await listed(), [['Cable', '$-5.00'], ['Used Fridge', '$150.00']]);
    await pageShot(b, 'catalogue-dialog');
    await click(b, 'Done', inCatalog);
    assert.equal(await b.execute(() => document.getElementById('catalogModal').classList.contains('open')), false);

    assert.deepEqual(await b.execute(() => [...document.querySelectorAll('body > #catalogDL option')]
      .map((o) => [o.value, o.textContent])), [['Cable', 'Cable — $-5.00'], ['Used Fridge', 'Used Fridge — $150.00']]);

    // A product chosen on a line priced 0 sets the price; a line with a price keeps it.
    await openNew(b);
    await typeLine(b, 0, { description: 'used fridge' });
    await waitFor(async () => (await (await lineField(b, 0, '.price-input')).getValue()) === '150.00',
      { what: 'the catalogue price on the first line' });
    assert.deepEqual(await b.execute(() => [window._items[0], document.getElementById('tTotal').textContent]),
      [{ description: 'used fridge', qty: 1, price: 150 }, '$150.00']);
    await click(b, '+ Add line item');
    await typeLine(b, 1, { price: '20' });
    await typeLine(b, 1, { description: 'Used Fridge' });
    assert.deepEqual(await b.execute(() => window._items[1]), { description: 'Used Fridge', qty: 1, price: '20' });
    assert.equal(await b.execute(() => document.getElementById('tTotal').textContent), '$170.00');
  });
});

// Invoices are made in the editor, as a user makes them.
async function makeInvoice(b, { customer, status, paid, due, amount, currency }) {
  await openNew(b);
  if (currency) await (await b.$('#fCurrency')).selectByAttribute('value', currency);
  await (await b.$('#fCustName')).setValue(customer);
  if (due) await setField(b, '#fDue', due);
  await (await b.$('#fStatus')).selectByAttribute('value', status);
  if (paid) await setField(b, '#fPaidDate', paid);
  await (await lineField(b, 0, '.price-input')).setValue(String(amount));
  await click(b, 'Save Invoice');
  await notice(b, 'Invoice saved');
}

function readDashboard(b) {
  return b.execute(() => {
    const text = (el, sel) => el.querySelector(sel)?.textContent ?? null;
    return {
      cards: [...document.querySelectorAll('.stat-card')].map((c) => [text(c, '.stat-card__label'),
        text(c, '.stat-card__value'), text(c, '.stat-card__meta'), c.classList.contains('stat-card--alert')]),
      bars: [...document.querySelectorAll('.chart-bar')].map((bar) => [text(bar, '.chart-label'),
        text(bar, '.chart-value'), Math.round(bar.getBoundingClientRect().height)]),
      customers: [...document.querySelectorAll('.customer-row')].map((r) => [text(r, 'strong'),
        text(r, '.customer-count'), text(r, '.amount')]),
      empty: text(document, '.customer-empty'),
    };
  });
}

const zone = 'America/New_York';

test('dashboard figures, six months of revenue and top customers', async (t) => {
  let box;
  await withProgram(t, { tz: zone, faketime: '2027-01-20 10:00:00', keepSandbox: true }, async (app) => {
    const b = app.browser;
    box = app.sandbox;
    await recordNotices(b);

    await click(b, 'Reports');
    assert.deepEqual(await readDashboard(b), {
      cards: [['Paid this month', '$0.00', 'Year to date: $0.00', false], ['Outstanding', '$0.00', '0 invoices sent', false],
        ['Overdue', '$0.00', '0 invoices overdue', false], ['Total invoices', '0', '0 in draft', false]],
      bars: ['Aug', 'Sep', 'Oct', 'Nov', 'Dec', 'Jan'].map((m) => [m, null, 4]),
      customers: [],
      empty: 'No customer data yet',
    });
    await b.execute(() => printInvoice());
    await notice(b, 'Open an invoice first');

    for (const inv of [
      { customer: 'Acme Ltd', status: 'paid', paid: '2027-01-05', amount: 1500 },
      { customer: 'Jane Doe', status: 'paid', paid: '2026-08-01', amount: 0.5 },
      { customer: 'ACME LTD', status: 'paid', paid: '2026-12-31', amount: 1500.5 },
      { customer: 'Old Co', status: 'paid', paid: '2026-07-31', amount: 99.25 },
      { customer: 'acme ltd', status: 'sent', due: '2027-01-19', amount: 200 },
      { customer: 'Bob', status: 'sent', due: '2027-01-20', amount: 50 },
      { customer: 'Bob', status: 'draft', due: '2027-01-01', amount: 10 },
      { customer: 'Euro GmbH', status: 'paid', paid: '2027-01-10', amount: 100, currency: 'EUR' },
      { customer: 'Cara', status: 'sent', amount: 60 },
    ]) await makeInvoice(b, inv);

    await click(b, 'Reports');
    assert.equal(await b.execute(() => [currentId, document.querySelectorAll('.invoice-item.active').length].join()), ',0');
    const inner = 164;
    assert.deepEqual(await readDashboard(b), {
      cards: [['Paid this month', '$1600.00', 'Year to date: $1600.00', false],
        ['Outstanding', '$310.00', '3 invoices sent', false],
        ['Overdue', '$200.00', '1 invoice overdue', true],
        ['Total invoices', '9', '1 in draft', false]],
      bars: [['Aug', '$0.50', 4], ['Sep', null, 4], ['Oct', null, 4], ['Nov', null, 4],
        ['Dec', '$1500.50', Math.round(inner * 1500.5 / 1600)], ['Jan', '$1600', inner]],
      customers: [['acme ltd', '3 invoices', '$3200.50'], ['Euro GmbH', '1 invoice', '$100.00'],
        ['Old Co', '1 invoice', '$99.25'], ['Cara', '1 invoice', '$60.00'], ['Bob', '2 invoices', '$60.00']],
      empty: null,
    });
    assert.equal(await b.execute(() => getComputedStyle(document.querySelector('.stat-card--alert .stat-card__value')).color),
      'rgb(220, 38, 38)');
    await pageShot(b, 'dashboard');
  });

  // Another month on the same data: September's bars, the year of 2026.
  try {
    await withProgram(t, { sandbox: box, faketime: '2026-09-10 10:00:00' }, async (app) => {
      const b = app.browser;
      await click(b, 'Reports');
      const d = await readDashboard(b);
      assert.deepEqual(d.cards, [['Paid this month', '$0.00', 'Year to date: $1600.25', false],
        ['Outstanding', '$310.00', '3 invoices sent', false], ['Overdue', '$0.00', '0 invoices overdue', false],
        ['Total invoices', '9', '1 in draft', false]]);
      assert.deepEqual(d.bars, [['Apr', null, 4], ['May', null, 4], ['Jun', null, 4],
        ['Jul', '$99.25', 164], ['Aug', '$0.50', 4], ['Sep', null, 4]]);
    });
  } finally {
    await box?.remove();
  }
});

test('dashboard bars follow the local calendar in every time zone', async (t) => {
  // Just after midnight on 1 March in Auckland it is still February in UTC.
  await withProgram(t, { tz: 'Pacific/Auckland', faketime: '2027-03-01 00:30:00' }, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    for (const inv of [
      { customer: 'Feb', status: 'paid', paid: '2027-02-28', amount: 0.5 },
      { customer: 'Mar', status: 'paid', paid: '2027-03-01', amount: 30 },
    ]) await makeInvoice(b, inv);
    await click(b, 'Reports');
    const d = await readDashboard(b);
    assert.deepEqual(d.bars.map(([label, value]) => [label, value]),
      [['Oct', null], ['Nov', null], ['Dec', null], ['Jan', null], ['Feb', '$0.50'], ['Mar', '$30']]);
    // The cards follow the UTC date, still in February.
    assert.deepEqual(d.cards[0], ['Paid this month', '$0.50', 'Year to date: $30.50', false]);
  });
});

test('sharing by e-mail and WhatsApp', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    const items = JSON.stringify([{ description: 'Service', qty: 1, price: 120 }]);
    await seedInvoices(b, [
      { invoice_number: 'INV-0007', customer_name: 'Jane Q Doe', customer_email: 'jane+bills@example.com',
        customer_phone: '+1 (214) 555-1234', items, subtotal: 120, total: 120 },
      { invoice_number: 'INV-0008', customer_name: 'Ann Lee', customer_email: 'ann@example.com', status: 'paid',
        paid_date: '2026-11-02', total: 80 },
      { invoice_number: 'INV-0009', currency: 'EUR', customer_email: 'x@example.com', customer_phone: '555 0100' },
      { invoice_number: 'INV-0010', customer_email: 'nobody@example.com', status: 'sent', total: 5 },
    ]);
    await recordCalls(b, ['saveInvoice', 'openUrl']);
    const calls = async (method) => (await recordedCalls(b)).filter((c) => c.method === method);
    const savedStatuses = async () => (await calls('saveInvoice')).map((c) => c.args[0].status);
    const stored = async (number) => {
      const entry = (await call(b, 'list_invoices')).find((i) => i.invoice_number === number);
      return call(b, 'get_invoice', { id: entry.id });
    };

    // E-mail of a draft: the exact link, then the draft is sent and saved once.
    await openEntry(b, 'INV-0007');
    await click(b, 'Email');
    assert.deepEqual(await waitForOpened(app.sandbox, 1), ['mailto:jane%2Bbills%40example.com'
      + '?subject=Invoice%20INV-0007%20from%20My%20Business'
      + '&body=Hi%20Jane%20Q%20Doe%2C%0A%0APlease%20find%20invoice%20INV-0007%20for%20%24120.00%20attached.'
      + '%0A%0AThank%20you%20for%20your%20business.%0A%0A%E2%80%94%20My%20Business']);
    await notice(b, 'Invoice saved');
    assert.equal(await b.$('#fStatus').getValue(), 'sent');
    assert.equal((await stored('INV-0007')).status, 'sent');

    // WhatsApp of the now sent invoice: digits only, the first name, no second save.
    await click(b, 'WhatsApp');
    assert.equal((await waitForOpened(app.sandbox, 2))[1], 'https://wa.me/12145551234'
      + '?text=Hi%20Jane%2C%20here%20is%20invoice%20INV-0007%20for%20%24120.00%20from%20My%20Business.');
    await answeredCalls(b, 'openUrl', 2);  // a save would follow its answer at once
    assert.deepEqual(await savedStatuses(), ['sent']);

    // Missing address or phone digits: an alert, nothing opened, status unchanged.
    await openEntry(b, 'INV-0009');
    await setField(b, '#fCustEmail', '');
    await setField(b, '#fCustPhone', 'call me (mobile)');
    await click(b, 'Email');
    assert.equal(await answerBox(b), 'Add a customer email first.');
    await click(b, 'WhatsApp');
    assert.equal(await answerBox(b), 'Add a customer phone number (with country code, e.g. 12145551234).');
    await bridgeSettled(b);
    assert.equal((await calls('openUrl')).length, 2, 'no link asked for');
    assert.equal((await openedUrls(app.sandbox)).length, 2);
    assert.equal(await b.$('#fStatus').getValue(), 'draft');

    // Without a customer or business name: Hello and us. The message follows the last save,
    // the address and phone what is typed now.
    await click(b, 'Business');
    await (await b.$('#bizName')).clearValue();
    await click(b, 'Save', inBiz);
    await notice(b, 'Business info saved');
    await setField(b, '#fCustName', 'Late Name');
    await setField(b, '#fCustEmail', 'new.address@example.com');
    await setField(b, '#fCustPhone', '+1 555 0100');
    await click(b, 'WhatsApp');
    assert.equal((await waitForOpened(app.sandbox, 3))[2],
      'https://wa.me/15550100?text=Hello%2C%20here%20is%20invoice%20INV-0009%20for%20%E2%82%AC0.00%20from%20us.');
    await notice(b, 'Invoice saved');
    assert.deepEqual(await stored('INV-0009').then((i) => [i.status, i.customer_name, i.customer_email]),
      ['sent', 'Late Name', 'new.address@example.com']);
    await click(b, 'Email');
    assert.equal((await waitForOpened(app.sandbox, 4))[3], 'mailto:new.address%40example.com'
      + '?subject=Invoice%20INV-0009%20from%20us&body=Hi%20Late%20Name%2C%0A%0APlease%20find%20invoice%20INV-0009'
      + '%20for%20%E2%82%AC0.00%20attached.%0A%0AThank%20you%20for%20your%20business.%0A%0A%E2%80%94%20');

    // A paid invoice stays paid and is not saved again.
    await openEntry(b, 'INV-0008');
    await click(b, 'Email');
    assert.match((await waitForOpened(app.sandbox, 5))[4], /^mailto:ann%40example\.com\?subject=Invoice%20INV-0008%20from%20us&/);
    await answeredCalls(b, 'openUrl', 5);
    assert.equal(await b.$('#fStatus').getValue(), 'paid');
    assert.deepEqual(await savedStatuses(), ['sent', 'sent']);

    // Without a customer name the e-mail greets "there".
    await openEntry(b, 'INV-0010');
    await click(b, 'Email');
    assert.equal((await waitForOpened(app.sandbox, 6))[5], 'mailto:nobody%40example.com'
      + '?subject=Invoice%20INV-0010%20from%20us&body=Hi%20there%2C%0A%0APlease%20find%20invoice%20INV-0010'
      + '%20for%20%245.00%20attached.%0A%0AThank%20you%20for%20your%20business.%0A%0A%E2%80%94%20');

    // The sidebar's link to the maker's page goes out the same way.
    await (await b.$('.sidebar-foot a')).click();
    assert.equal((await waitForOpened(app.sandbox, 7))[6], 'https://brindlewick.example/');
  });
});

// The printed page as the print area would hold it, read back as text.
function printedPage(b) {
  return inPage(b, () => {
    const box = document.createElement('div');
    box.innerHTML = buildPrintHTML();
    const q = (s) => box.querySelector(s);
    const cells = (tr) => [...tr.cells].map((c) => c.textContent);
    return {
      wordmark: q('.brand-block .logo')?.textContent ?? null,
      detail: q('.biz-detail')?.innerHTML ?? null,
      meta: [...box.querySelectorAll('.invoice-meta tr')].map(cells),
      stamp: q('.status-stamp').className,
      billTo: q('.bill-to p').innerHTML,
      rows: [...box.querySelectorAll('.items tbody tr')].map(cells),
      totals: [...box.querySelectorAll('.totals-table tr')].map(cells),
      pill: q('.paid-pill')?.textContent ?? null,
      payOnline: q('.pay-online')?.textContent ?? null,
      warranty: [...box.querySelectorAll('.warranty-grid > div')].map((d) => [...d.children].map((c) => c.textContent)),
      notes: q('.notes-block p')?.innerHTML ?? null,
      footer: q('.footer-note').textContent,
    };
  });
}

// From now on records, each time the page prints, whether it is in its printing
// state, how the print area shows and whether that holds the whole printed page:
// taken as print() is called, since a timer of the page ends the state soon after.
function recordPrints(b) {
  return b.execute(() => {
    window.__prints = [];
    const print = window.print.bind(window);
    window.print = () => {
      const area = document.getElementById('printArea');
      const fresh = document.createElement('div');
      fresh.innerHTML = buildPrintHTML();
      window.__prints.push({ printing: document.body.classList.contains('printing'),
        area: getComputedStyle(area).display, whole: area.innerHTML === fresh.innerHTML });
      print();
    };
  });
}

test('printable invoice content', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await openNew(b);
    // The date the page gave the new invoice.
    const today = await b.$('#fDate').getValue();
    const number = await b.$('#fNum').getValue();

    // An untouched new invoice.
    assert.deepEqual(await printedPage(b), {
      wordmark: 'My Business', detail: '',
      meta: [['Invoice #', number], ['Date', today], ['Status', 'Draft']],
      stamp: 'status-stamp status-draft', billTo: '<strong></strong><br>',
      rows: [['', '1', '$0.00', '$0.00']], totals: [['Subtotal', '$0.00'], ['Total', '$0.00']],
      pill: null, payOnline: null, warranty: [], notes: null, footer: 'Thank you for your business.',
    });

    // Lines, percent discount, tax, terms; a line emptied to nothing is left out.
    await typeLine(b, 0, { description: 'Used Fridge', qty: '2', price: '10.50' });
    await click(b, '+ Add line item');
    await typeLine(b, 1, { description: 'Cable', qty: '1', price: '4.25' });
    await click(b, '+ Add line item');
    await typeLine(b, 2, { qty: '', price: '' });
    await setField(b, '#fDiscVal', '10');
    await setField(b, '#fTax', '7.5');
    await setField(b, '#fDate', '2026-03-01');
    await (await b.$('#fTerms')).selectByAttribute('value', 'net_30');
    await (await b.$('#fCustName')).setValue('Jane <Doe> & Co');
    await (await b.$('#fCustEmail')).setValue('jane@example.com');
    await (await b.$('#fCustAddr')).setValue('9 High St, Leeds');
    let p = await printedPage(b);
    assert.deepEqual(p.meta, [['Invoice #', number], ['Date', '2026-03-01'], ['Due', '2026-03-31'], ['Terms', 'Net 30'],
      ['Status', 'Draft']]);
    assert.equal(p.billTo, '<strong>Jane &lt;Doe&gt; &amp; Co</strong><br>jane@example.com<br>9 High St, Leeds');
    assert.deepEqual(p.rows, [['Used Fridge', '2', '$10.50', '$21.00'], ['Cable', '1', '$4.25', '$4.25']]);
    assert.deepEqual(p.totals, [['Subtotal', '$25.25'], ['Discount (10%)', '-$2.53'], ['Tax (7.5%)', '$1.70'],
      ['Total', '$24.43']]);

    // A flat discount above the subtotal prints in full; tax 0 prints no line.
    await (await b.$('#fDiscType')).selectByAttribute('value', 'flat');
    await setField(b, '#fDiscVal', '30');
    await setField(b, '#fTax', '0');
    assert.deepEqual((await printedPage(b)).totals, [['Subtotal', '$25.25'], ['Discount', '-$30.00'], ['Total', '$0.00']]);

    // An emptied quantity prints empty while the amount counts it as 1.
    await typeLine(b, 2, { price: '5' });
    assert.deepEqual((await printedPage(b)).rows[2], ['', '', '$5.00', '$5.00']);

    // Paid with a date and a link: the pill, no pay box. Without the date: no pill, still PAID.
    await (await b.$('#fStatus')).selectByAttribute('value', 'paid');
    await setField(b, '#fPaidDate', '2026-12-01');
    await setField(b, '#fPaymentLink', 'https://pay.example.com/i/42?x=<y>');
    p = await printedPage(b);
    assert.deepEqual([p.pill, p.payOnline, p.stamp], ['✓ PAID on 2026-12-01', null, 'status-stamp status-paid']);
    await setField(b, '#fPaidDate', '');
    p = await printedPage(b);
    assert.deepEqual([p.pill, p.meta.at(-1)], [null, ['Status', 'Paid']]);
    await (await b.$('#fStatus')).selectByAttribute('value', 'sent');
    p = await printedPage(b);
    assert.deepEqual([p.pill, p.payOnline], [null, 'Pay this invoice onlinehttps://pay.example.com/i/42?x=<y>']);

    // Only a serial number: the warranty block with dashes, although its section is folded.
    await setField(b, '#fSerial', 'SN-9');
    await setField(b, '#fNotes', 'Line one\n<b>bold</b> & more');
    p = await printedPage(b);
    assert.deepEqual(p.warranty, [['Serial Number', 'SN-9'], ['Warranty Start', '—'], ['Warranty End', '—']]);
    assert.equal(p.notes, 'Line one<br>&lt;b&gt;bold&lt;/b&gt; &amp; more');

    // Custom terms, no due date, no invoice date.
    await (await b.$('#fTerms')).selectByAttribute('value', '');
    await setField(b, '#fDue', '');
    await setField(b, '#fDate', '');
    assert.deepEqual((await printedPage(b)).meta, [['Invoice #', number], ['Date', ''], ['Status', 'Sent']]);

    // Without a business name the wordmark reads Brindlewick and no contact line prints.
    await click(b, 'Business');
    await (await b.$('#bizName')).clearValue();
    await (await b.$('#bizEmail')).setValue('hello@example.com');
    await click(b, 'Save', inBiz);
    await notice(b, 'Business info saved');
    p = await printedPage(b);
    assert.deepEqual([p.wordmark, p.detail], ['Brindlewick', null]);

    // The button fills the print area and shows only it for the print, then the page returns.
    await recordPrints(b);
    await click(b, 'Print / PDF');
    const [printed] = await waitFor(() => b.execute(() => window.__prints.length > 0 && window.__prints),
      { what: 'the print' });
    assert.deepEqual(printed, { printing: true, area: 'block', whole: true });
    await waitFor(() => b.execute(() => !document.body.classList.contains('printing')), { what: 'the end of printing' });
    assert.equal(await b.execute(() => getComputedStyle(document.getElementById('printArea')).display), 'none');

    // An open dialog does not print.
    assert.deepEqual(await b.execute(() => {
      openCatalogModal();
      printInvoice();
      const shown = (el) => getComputedStyle(el).display;
      const r = [shown(document.getElementById('catalogModal')), shown(document.querySelector('.app')),
        shown(document.querySelector('.topbar')), shown(document.getElementById('printArea'))];
      closeCatalogModal();
      return r;
    }), ['none', 'none', 'none', 'block']);
  });
});

const WHEEL_CLICKS = 30;  // scroll steps that reach the end of the editor

// Runs the program without WebDriver (under automation the web view ignores the page's
// print call) on the given folders, and hands fn the display.
async function runByHand(box, fn) {
  const display = await startDisplay();
  const child = spawnTracked(PROGRAM, [], {
    env: applyEnv(process.env, { ...box.env, DISPLAY: display.display }),
    cwd: box.home,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  try {
    // The window comes after the web engine's first start, slower than a wait's default.
    await fn(display.display, await mainWindow(display.display, { timeout: 15000 }));
  } catch (err) {
    await screenshot(display.display, 'print-by-hand-failure').catch(() => {});
    err.message += `\n--- program stderr ---\n${stderr.slice(-3000)}`;
    throw err;
  } finally {
    await stopChild(child, 3000);
    await display.stop();
  }
}

async function clickAt(display, { x, y }) {
  await xdotool(display, 'mousemove', '--sync', String(Math.round(x)), String(Math.round(y)));
  await xdotool(display, 'click', '1');
}

// The PDF printer writes the file as it renders the pages, its trailer last.
async function wholePdf(file) {
  const data = await fs.readFile(file).catch(() => null);
  return data !== null && data.subarray(-1024).includes('%%EOF');
}

test('printing to a PDF file through the print dialog', async (t) => {
  let box;
  let spots;
  await withProgram(t, { keepSandbox: true }, async (app) => {
    const b = app.browser;
    box = app.sandbox;
    await call(b, 'save_business', { business: { name: 'Brindle & Co', email: 'hi@brindle.example', phone: '',
      address: '', currency: 'USD', invoice_prefix: 'INV-' } });
    // Long enough for a second page, so nothing of the frame may clip the printout.
    const hours = Array.from({ length: 38 }, (_, i) => ({ description: `Service hour ${i + 1}`, qty: 1, price: 10 }));
    await seedInvoices(b, [{
      invoice_number: 'INV-0042', customer_name: 'Jane Doe', invoice_date: '2026-12-01', status: 'sent', tax: 10,
      items: JSON.stringify([{ description: 'Used Fridge', qty: 2, price: 150 }, { description: 'Delivery', qty: 1, price: 25.5 },
        ...hours]),
      subtotal: 705.5, total: 776.05, notes: 'Collected on Friday',
    }]);
    await openEntry(b, 'INV-0042');
    // Where a user's pointer goes, with the main area scrolled to its end.
    spots = await b.execute(() => {
      const centre = (el) => { const r = el.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; };
      const main = document.getElementById('mainArea');
      main.scrollTop = main.scrollHeight;
      const print = [...document.querySelectorAll('.form-actions button')].find((x) => x.textContent === 'Print / PDF');
      return { entry: centre(document.querySelector('.invoice-item')), print: centre(print), main: centre(main) };
    });
  });
  try {
    await runByHand(box, async (display) => {
      // Without WebDriver no sign of the page reaches the test: it cannot tell when the
      // list has loaded, the editor is drawn or the scrolling has ended. So the user's
      // steps are paced by the pauses below and repeated until the print dialog opens;
      // an attempt made too early only costs another (3 s for each, the whole within
      // 30 s: the first start of the web engine comes first).
      const printDialog = async () => (await findWindows(display, { name: '^Print$' }))[0];
      const dialog = await waitFor(async () => {
        await clickAt(display, spots.entry);
        await pause(500);
        await xdotool(display, 'mousemove', String(Math.round(spots.main.x)), String(Math.round(spots.main.y)));
        await xdotool(display, 'click', '--repeat', String(WHEEL_CLICKS), '--delay', '10', '5');
        await pause(300);
        await clickAt(display, spots.print);
        return waitFor(printDialog, { timeout: 3000, what: 'the print dialog' }).catch(() => null);
      }, { timeout: 30000, interval: 0, what: 'the print dialog' });
      await screenshot(display, 'print-dialog');
      // The dialog fills its list of printers as their back ends answer, which nothing
      // outside it shows: choose the first and press Print until the dialog goes.
      await waitFor(async () => {
        if ((await printDialog()) !== dialog) return true;
        await xdotool(display, 'windowfocus', '--sync', String(dialog));
        await pressKeys(display, 'Down');  // the only printer: Print to File, into ~/output.pdf
        await pressKeys(display, 'Return');
        return waitFor(async () => (await printDialog()) !== dialog, { timeout: 3000, what: 'the print dialog to go' })
          .catch(() => false);
      }, { interval: 0, what: 'the print dialog to print' });
      const pdf = path.join(box.home, 'output.pdf');
      // Rendering both pages through the web engine takes longer than a wait's default.
      await waitFor(() => wholePdf(pdf), { timeout: 15000, what: 'the PDF file written to its end' });
      const { stdout } = await run('pdftotext', ['-layout', pdf, '-']);
      for (const text of ['Brindle & Co', 'INVOICE', 'INV-0042', 'Jane Doe', 'Used Fridge', '$150.00', '$300.00',
        'Delivery', '$25.50', 'Service hour 38', 'Subtotal', '$705.50', 'Tax (10%)', '$70.55',
        '$776.05', 'Collected on Friday', 'Thank you for your business.']) {
        assert.ok(stdout.includes(text), `the PDF holds ${text}:\n${stdout}`);
      }
      for (const text of ['Save Invoice', 'Reports', 'Search invoices']) assert.ok(!stdout.includes(text), `no ${text} in the PDF`);
      // 14 mm margins (39.7 pt): no word starts closer to the page's left or top edge.
      const boxes = (await run('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'])).stdout;
      const edges = [...boxes.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)"/g)].map((m) => [Number(m[1]), Number(m[2])]);
      assert.ok(edges.length > 0, boxes);
      assert.ok(Math.min(...edges.map((e) => e[0])) >= 39, `left margin: ${Math.min(...edges.map((e) => e[0]))} pt`);
      assert.ok(Math.min(...edges.map((e) => e[1])) >= 39, `top margin: ${Math.min(...edges.map((e) => e[1]))} pt`);
      const info = await run('pdfinfo', [pdf]);
      assert.ok(Number(/Pages:\s+(\d+)/.exec(info.stdout)[1]) > 1, info.stdout);
      await fs.mkdir(SHOTS_DIR, { recursive: true });
      await run('pdftoppm', ['-png', '-r', '80', '-f', '1', '-l', '1', '-singlefile', pdf, path.join(SHOTS_DIR, 'printed-invoice')]);
    });
  } finally {
    await box?.remove();
  }
});

test('CSV export through the save dialog', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await seedInvoices(b, [
      { invoice_number: 'INV-0001', customer_name: 'Smith, John', invoice_date: '2026-12-01', subtotal: 1500,
        total: 1500, tax: 7.25, notes: 'Said "hi"\nthen left', status: 'sent' },
      { invoice_number: 'INV-0002', customer_name: ' Plain; name', customer_email: 'a@b.example', currency: 'EUR',
        subtotal: 0.1, discount_value: 10, total: 0.09, status: 'paid', paid_date: '2026-12-02' },
    ]);
    const out = path.join(app.sandbox.out, 'exports');
    await fs.mkdir(out);
    const file = path.join(out, 'all invoices.csv');

    // Escape in the dialog: nothing written.
    await click(b, 'Export CSV');
    await cancelDialog(app.display);
    await notice(b, 'Export cancelled');
    assert.deepEqual(await fs.readdir(out), []);

    await click(b, 'Export CSV');
    await saveAs(app.display, file);
    await notice(b, `Saved: ${file}`);
    const cell = (v) => (/[",\r\n]/.test(v) ? `"${v.replaceAll('"', '""')}"` : v);
    const rows = [];
    for (const s of await call(b, 'list_invoices')) {
      const i = await call(b, 'get_invoice', { id: s.id });
      rows.push([i.invoice_number, i.invoice_date, i.due_date, i.status, i.customer_name, i.customer_email,
        i.customer_phone, i.currency, i.subtotal, i.discount_value, i.tax, i.total, i.paid_date, i.notes]
        .map((v) => cell(String(v))).join(','));
    }
    assert.equal(await fs.readFile(file, 'utf8'), [
      'Invoice #,Date,Due Date,Status,Customer,Email,Phone,Currency,Subtotal,Discount,Tax %,Total,Paid Date,Notes',
      ...rows, ''].join('\r\n'));
    assert.ok(rows[1].startsWith('INV-0001,2026-12-01,,sent,"Smith, John",,,USD,1500,0,7.25,1500,'), rows[1]);
    assert.ok(rows[1].endsWith(',"Said ""hi""\nthen left"'), rows[1]);
    assert.ok(rows[0].startsWith('INV-0002,,,paid, Plain; name,a@b.example,,EUR,0.1,10,0,0.09,2026-12-02,'), rows[0]);

    // A failing export reads "Export failed", whatever the service said.
    await b.execute(() => { DB.exportCsv = () => Promise.reject('disk full'); });
    await click(b, 'Export CSV');
    await notice(b, 'Export failed');
  });
});

test('a deletion that the service refuses is reported and changes nothing', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await seedInvoices(b, [{ invoice_number: 'INV-0100', customer_name: 'Kept Ltd' }]);
    await openEntry(b, 'INV-0100');
    await b.execute(() => { DB.deleteInvoice = () => Promise.reject('database is locked'); });
    await click(b, 'Delete');
    assert.equal(await answerBox(b), 'Delete this invoice?');
    await notice(b, 'Delete failed');
    assert.equal(await b.$('#fNum').getValue(), 'INV-0100');
    assert.equal((await call(b, 'list_invoices')).length, 1);
  });
});
