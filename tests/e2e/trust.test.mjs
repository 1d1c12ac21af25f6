// What the user is told when a load, a save or a link fails, and that nothing
// stored is overwritten or cut behind their back, driven through the real program.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import test from 'node:test';
import {
  answerBox, answeredCalls, call, click, inPage, makeSandbox, notice, openEntry, recordCalls, recordNotices,
  recordedCalls, setField, shownNotice, sqlite, waitFor, withProgram,
} from './lib/index.mjs';

const inBiz = '//div[@id="bizModal"]';

test('a list that fails to load is told, and no number is proposed from it', async (t) => {
  const box = await makeSandbox();
  try {
    await withProgram(t, { sandbox: box }, async (app) => {
      for (const n of ['INV-0001', 'INV-0002']) {
        await call(app.browser, 'save_invoice', { invoice: { invoice_number: n, customer_name: 'Ann' } });
      }
    });
    sqlite(box, "UPDATE invoices SET customer_name = CAST(X'41FF42' AS TEXT) WHERE id = 2;");
    await withProgram(t, { sandbox: box }, async (app) => {
      const b = app.browser;
      const told = 'Invoices could not be loaded: Conversion error from type Text at index: 2, invalid utf-8 sequence';
      await waitFor(async () => (await shownNotice(b, 'loadNotice')) === told,
        { what: 'the load-failure notice' });
      assert.equal(await b.$('#invoiceList .empty-list').getText(), 'No invoices match this filter.');
      assert.equal(await b.$('#cAll').getText(), '0');
      // "+ New" asks again; while the list fails, it proposes no number.
      await click(b, '+ New');
      await waitFor(() => b.$('#fNum').isExisting(), { what: 'the editor' });
      assert.equal(await b.$('#fNum').getValue(), '');
      assert.equal(await shownNotice(b, 'loadNotice'), told);
      // Mended from outside: the next "+ New" loads the list and numbers after it.
      sqlite(box, "UPDATE invoices SET customer_name = 'Bob' WHERE id = 2;");
      await click(b, '+ New');
      await waitFor(async () => (await b.$('#fNum').getValue()) === 'INV-0003',
        { what: 'the number after the loaded list' });
      assert.equal(await shownNotice(b, 'loadNotice'), null);
      assert.equal(await b.$('#cAll').getText(), '2');
    });
  } finally {
    await box.remove();
  }
});

test('a profile that fails to load is not overwritten, and removing the logo mends it', async (t) => {
  const box = await makeSandbox();
  const profile = () => sqlite(box, 'SELECT name, email, phone, address, currency, invoice_prefix FROM business;');
  try {
    await withProgram(t, { sandbox: box }, async (app) => {
      await call(app.browser, 'save_business', { business: { name: 'Acme', email: 'hi@acme.example', phone: '1',
        address: 'Road 1', currency: 'EUR', invoice_prefix: 'AC-' } });
    });
    sqlite(box, "UPDATE business SET logo = CAST(X'6461746112FF' AS TEXT) WHERE id = 1;");
    const stored = profile();
    assert.equal(stored, 'Acme|hi@acme.example|1|Road 1|EUR|AC-');
    await withProgram(t, { sandbox: box }, async (app) => {
      const b = app.browser;
      await recordNotices(b);
      const told = 'Business profile could not be loaded: Conversion error from type Text at index: 4, invalid utf-8 sequence';
      await waitFor(async () => (await shownNotice(b, 'loadNotice')) === told,
        { what: 'the load-failure notice' });

      // The dialog asks again, says why, and its Save sends nothing.
      await click(b, 'Business');
      await waitFor(async () => (await shownNotice(b, 'bizLoadNotice')) === `${told}. Save is off until it loads.`,
        { what: 'the dialog notice' });
      await setField(b, '#bizPhone', '555');
      await click(b, 'Save', inBiz);
      await notice(b, (t) => t === 'Not saved: the business profile could not be loaded');
      assert.equal(await b.$('#bizModal').getAttribute('class'), 'modal-bg open');
      assert.equal(profile(), stored);

      // Remove is offered although no logo could be read; it clears the damaged logo, and the
      // profile then loads into the dialog.
      assert.ok(await b.$('#removeLogoBtn').isDisplayed());
      await click(b, 'Remove', inBiz);
      assert.equal(await answerBox(b), 'Remove the logo?');
      await notice(b, (t) => t === 'Logo removed');
      await waitFor(async () => (await shownNotice(b, 'bizLoadNotice')) === null,
        { what: 'the dialog notice to go' });
      assert.equal(await shownNotice(b, 'loadNotice'), null);
      assert.deepEqual(await b.execute(() => ['bizName', 'bizEmail', 'bizPhone', 'bizAddress', 'bizCurrency', 'bizPrefix']
        .map((id) => document.getElementById(id).value)), ['Acme', 'hi@acme.example', '1', 'Road 1', 'EUR', 'AC-']);
      assert.equal(sqlite(box, 'SELECT quote(logo) FROM business;'), 'NULL');
      await setField(b, '#bizPhone', '555');
      await click(b, 'Save', inBiz);
      await notice(b, (t) => t === 'Business info saved');
      assert.equal(profile(), 'Acme|hi@acme.example|555|Road 1|EUR|AC-');
    });
  } finally {
    await box.remove();
  }
});

test('saving an invoice deleted by other means fails and keeps the form', async (t) => {
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_invoice', { invoice: { invoice_number: 'INV-0001', customer_name: 'Ann' } });
    await inPage(b, () => init());
    await openEntry(b, 'INV-0001');
    await setField(b, '#fNotes', 'typed, not yet saved');
    await call(b, 'delete_invoice', { id: 1 });
    await click(b, 'Save Invoice');
    await notice(b, (t) => t === 'Save failed: Invoice no longer exists');
    assert.deepEqual(await b.execute(() => [currentId, document.getElementById('fNum').value,
      document.getElementById('fNotes').value]), [1, 'INV-0001', 'typed, not yet saved']);
    assert.deepEqual(await call(b, 'list_invoices'), []);
  });
});

test('a share link that cannot be opened is told and leaves the draft as it was', async (t) => {
  // No handler for any link: the desktop's opener answers an error.
  const prepare = async (box) => {
    await fs.rm(path.join(box.configHome, 'mimeapps.list'));
    await fs.rm(path.join(box.dataHome, 'applications'), { recursive: true });
  };
  await withProgram(t, { prepare }, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_invoice', { invoice: { invoice_number: 'INV-0001', customer_name: 'Ann',
      customer_email: 'ann@example.com', customer_phone: '+1 214 555 1234', status: 'draft' } });
    await inPage(b, () => init());
    await recordCalls(b, ['saveInvoice', 'openUrl']);
    await openEntry(b, 'INV-0001');
    for (const via of ['Email', 'WhatsApp']) {
      await click(b, via);
      const text = await notice(b, (t) => t.startsWith('Could not open the link: '));
      assert.ok(text.length > 'Could not open the link: '.length, text);
      await b.execute(() => window.__notices.splice(0));
    }
    // A save would follow the refused link's answer at once.
    await answeredCalls(b, 'openUrl', 2);
    assert.equal(await b.$('#fStatus').getValue(), 'draft');
    assert.deepEqual((await recordedCalls(b)).filter((c) => c.method === 'saveInvoice'), []);
    assert.equal((await call(b, 'get_invoice', { id: 1 })).status, 'draft');
  });
});

test('stored texts that a field cannot show whole come back unchanged, and an edit that would cut one is refused', async (t) => {
  const long = 'N'.repeat(600000) + 'tail';
  const stored = {
    invoice_number: 'INV-0001', customer_name: long, customer_email: ' ann@example.com ',
    customer_address: 'Line 1\nLine 2', due_date: 'soon', payment_link: `https://pay.example/${long}`,
    notes: '\nfirst line\r\nsecond', items: JSON.stringify([{ description: long, qty: 1, price: 2 }]),
    subtotal: 2, total: 2,
  };
  const fields = Object.keys(stored);
  const pick = (inv) => Object.fromEntries(fields.map((k) => [k, inv[k]]));
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_invoice', { invoice: stored });
    await call(b, 'save_business', { business: { name: long, email: 'hi@acme.example', currency: 'USD' } });
    await inPage(b, () => init());
    await openEntry(b, 'INV-0001');
    // The field shows less than is stored.
    assert.ok((await b.execute(() => document.getElementById('fCustName').value.length)) < long.length);

    await setField(b, '#fCustPhone', '555');
    await click(b, 'Save Invoice');
    await notice(b, (t) => t === 'Invoice saved');
    assert.deepEqual(pick(await call(b, 'get_invoice', { id: 1 })), stored);

    // Editing the cut name would lose its tail: refused, nothing sent, the field in focus.
    await setField(b, '#fCustName', 'Ann');
    await click(b, 'Save Invoice');
    assert.equal(await answerBox(b), 'Not saved: this field holds 600,004 characters of stored text, ' +
      'more than it can show, so saving your edit would cut it.');
    assert.equal(await b.execute(() => document.activeElement.id), 'fCustName');
    assert.deepEqual(pick(await call(b, 'get_invoice', { id: 1 })), stored);

    // The business dialog keeps a name it cannot show whole when only the phone changes.
    await click(b, 'Business');
    await savePhoneKeepsName(b, '777', long);
  });
});

// In the open business dialog: a new phone is saved, and the name stays `name`.
async function savePhoneKeepsName(b, phone, name) {
  await setField(b, '#bizPhone', phone);
  await click(b, 'Save', inBiz);
  await notice(b, (t) => t === 'Business info saved');
  const biz = await call(b, 'get_business');
  assert.deepEqual([biz.name === name, biz.phone], [true, phone]);
}

// Presses Backspace at the end of the field `selector`, as the user would, and waits until
// the field has taken the key.
async function backspaceAtEnd(b, selector) {
  const before = await b.execute((sel) => {
    const el = document.querySelector(sel);
    el.scrollIntoView({ block: 'center' });
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    return el.value.length;
  }, selector);
  await b.keys('Backspace');
  await waitFor(() => b.execute((sel, n) => document.querySelector(sel).value.length === n - 1, selector, before),
    { what: `Backspace in ${selector}` });
}

const UNDONE = ' Your edit of it is undone, so the rest can be saved.';
const refusal = (length) => `Not saved: this field holds ${length.toLocaleString('en-US')} characters of stored ` +
  'text, more than it can show, so saving your edit would cut it.';

test('an edit of a cut text is refused also when the text starts or ends with blanks', async (t) => {
  const limit = 524288;
  const stored = {
    invoice_number: 'INV-0001', customer_name: ' '.repeat(1000) + 'N'.repeat(limit),
    customer_address: 'A'.repeat(limit) + ' '.repeat(300),
    items: JSON.stringify([{ description: ' '.repeat(500) + 'D'.repeat(limit), qty: 1, price: 2 }]),
  };
  const bizName = ' '.repeat(800) + 'B'.repeat(limit);
  const pick = (inv) => Object.fromEntries(Object.keys(stored).map((k) => [k, inv[k]]));
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await call(b, 'save_invoice', { invoice: { ...stored, subtotal: 2, total: 2 } });
    await call(b, 'save_business', { business: { name: bizName, currency: 'USD' } });
    await inPage(b, () => init());
    const cases = [
      ['#fCustName', stored.customer_name.length],
      ['#itemsBody tr:first-child td:first-child input', limit + 500],
      ['#fCustAddr', stored.customer_address.length],
    ];
    for (const [selector, length] of cases) {
      // Each case on a form of its own: a refused edit stays in its form.
      await click(b, '+ New');
      await waitFor(async () => (await b.$('#fNum').getValue()) !== 'INV-0001', { what: 'a new form' });
      await openEntry(b, 'INV-0001');
      await backspaceAtEnd(b, selector);
      await click(b, 'Save Invoice');
      assert.equal(await answerBox(b), refusal(length), selector);
      assert.deepEqual(pick(await call(b, 'get_invoice', { id: 1 })), stored, selector);
    }
    await click(b, 'Business');
    await backspaceAtEnd(b, '#bizName');
    await click(b, 'Save', inBiz);
    assert.equal(await answerBox(b), `${refusal(bizName.length)}${UNDONE}`);
    assert.equal((await call(b, 'get_business')).name, bizName);
  });
});

test('after a refused edit the business dialog puts the field back, so the rest can be saved', async (t) => {
  const long = 'B'.repeat(600000);
  await withProgram(t, {}, async (app) => {
    const b = app.browser;
    await recordNotices(b);
    await call(b, 'save_business', { business: { name: long, phone: '1', currency: 'USD' } });
    await inPage(b, () => init());
    await click(b, 'Business');
    const shown = await b.execute(() => document.getElementById('bizName').value);
    await backspaceAtEnd(b, '#bizName');
    await click(b, 'Save', inBiz);
    assert.equal(await answerBox(b), `${refusal(long.length)}${UNDONE}`);
    assert.deepEqual(await b.execute(() => [document.activeElement.id, document.getElementById('bizName').value]),
      ['bizName', shown]);
    await click(b, 'Cancel', inBiz);
    await click(b, 'Business');
    await savePhoneKeepsName(b, '555', long);
  });
});
