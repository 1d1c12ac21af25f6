// Driving the page as its user does, shared by the interface tests.
//
//   seed(fields)  a full InvoiceInput (every key at its empty value, one new
//       line) with `fields` over it, for seeding through the bridge.
//   seedInvoices(b, list)  stores seed(fields) for each fields of `list` through
//       the bridge, then reloads the page's data as at start-up; resolves the ids.
//   button(b, label, within)  the button reading `label`, below the XPath
//       `within` (default: anywhere).
//   press(el)  scrolls el into view, then clicks it: WebDriver's own scrolling
//       of the main area can land the click where the target was before.
//   click(b, label, within)  presses that button.
//   listEntry(b, number)  the invoice list's entry showing that number.
//   openEntry(b, number)  presses it and waits until the editor shows it.
//   setField(b, selector, value)  sets a field as typing and leaving it would
//       (input, then change).
//   lineField(b, line, selector)  the element `selector` in the editor's line
//       `line` (0 is the first).
//   typeLine(b, line, { description, qty, price })  types the given texts into
//       that line's fields; a description is then left with Tab (its change
//       event picks a catalogue price), an empty text is set as deleting would.
//   answerBox(b, { accept, reply })  waits for the open message, confirmation
//       or input box, types `reply` into it when given, accepts it (or
//       dismisses it with accept false) and returns its text.
//   recordNotices(b)  from now on records every notice as it is shown, so a
//       quick second notice cannot hide the first; a second call starts the
//       record afresh.
//   notice(b, match)  waits for a recorded notice equal to `match` (a text) or
//       for which `match` (a function, run in the page) is true; returns its
//       text and forgets it and every notice before it.
//   noticesSoFar(b)  the texts of the notices recorded and not yet forgotten.
//   shownNotice(b, id = 'loadNotice')  the text of the page's notice element
//       `id` while it is shown, else null.
import { call, inPage } from './bridge.mjs';
import { waitFor } from './proc.mjs';

export function seed(fields) {
  return {
    id: 0, invoice_number: '', customer_name: '', customer_email: '', customer_phone: '',
    customer_address: '', invoice_date: '', due_date: '',
    items: JSON.stringify([{ description: '', qty: 1, price: 0 }]),
    subtotal: 0, tax: 0, total: 0, notes: '', warranty_serial: '', warranty_start: '',
    warranty_end: '', status: 'draft', currency: 'USD', paid_date: '', payment_terms: '',
    discount_type: 'percent', discount_value: 0, payment_link: '', recurring: 0,
    recurring_frequency: '', ...fields,
  };
}

export async function seedInvoices(b, list) {
  const ids = [];
  for (const fields of list) ids.push(await call(b, 'save_invoice', { invoice: seed(fields) }));
  await inPage(b, () => init());
  return ids;
}

export const button = (b, label, within = '') => b.$(`${within}//button[normalize-space()="${label}"]`);

export async function press(el) {
  await el.scrollIntoView({ block: 'center' });
  await el.click();
}

export const click = async (b, label, within) => press(await button(b, label, within));

export const listEntry = (b, number) =>
  b.$(`//div[contains(@class,"invoice-item")][.//span[@class="invoice-item-number" and text()="${number}"]]`);

export async function openEntry(b, number) {
  await press(await listEntry(b, number));
  await waitFor(async () => (await b.$('#fNum').getValue().catch(() => null)) === number,
    { what: `invoice ${number} in the editor` });
}

export async function setField(b, selector, value) {
  await b.execute((sel, v) => {
    const el = document.querySelector(sel);
    el.value = v;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }, selector, value);
}

const lineSelector = (line, selector) => `#itemsBody tr:nth-child(${line + 1}) ${selector}`;

export const lineField = (b, line, selector) => b.$(lineSelector(line, selector));

export async function typeLine(b, line, { description, qty, price }) {
  const descSelector = lineSelector(line, 'td:first-child input');
  if (description !== undefined) {
    await (await b.$(descSelector)).setValue(description);
    await b.keys('Tab');
    await waitFor(() => b.execute((sel) => document.activeElement !== document.querySelector(sel), descSelector),
      { what: `line ${line + 1}'s description to be left` });
  }
  const type = async (selector, v) => (v === '' ? setField(b, lineSelector(line, selector), '')
    : (await lineField(b, line, selector)).setValue(v));
  if (qty !== undefined) await type('.qty-input', qty);
  if (price !== undefined) await type('.price-input', price);
}

export async function answerBox(b, { accept = true, reply } = {}) {
  const text = await waitFor(() => b.getAlertText().catch(() => null), { what: 'a message box' });
  if (reply !== undefined) await b.sendAlertText(reply);
  if (accept) await b.acceptAlert(); else await b.dismissAlert();
  return text;
}

export async function recordNotices(b) {
  await b.execute(() => {
    window.__notices = [];
    if (window.__noticeObserver) return;  // one observer, or every notice would count twice
    const el = document.getElementById('toast');
    window.__noticeObserver = new MutationObserver(() => {
      if (el.classList.contains('show')) window.__notices.push(el.textContent);
    });
    window.__noticeObserver.observe(el, { childList: true, characterData: true, subtree: true, attributes: true });
  });
}

export async function notice(b, match) {
  const test = typeof match === 'function' ? match.toString() : null;
  return waitFor(() => b.execute((source, text) => {
    const found = source ? new Function(`return (${source})`)() : (t) => t === text;
    const i = window.__notices.findIndex(found);
    if (i < 0) return null;
    return window.__notices.splice(0, i + 1)[i];
  }, test, typeof match === 'function' ? null : match),
  { what: `the notice ${typeof match === 'function' ? `matching ${match}` : `"${match}"`}` });
}

export function noticesSoFar(b) {
  return b.execute(() => window.__notices);
}

export const shownNotice = (b, id = 'loadNotice') => b.execute((i) => {
  const el = document.getElementById(i);
  return el.hidden ? null : el.textContent;
}, id);
