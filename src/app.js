// Brindlewick Invoice: page logic. Plain functions over a few globals, in the order
// pure rules, DOM helpers and notices, page state, features, event wiring, start-up.

// ---- rules: amounts ----

// Order matters: every currency list on the page follows it.
const CURRENCY_SYMBOLS = {
  USD: '$', EUR: '€', GBP: '£', CAD: 'C$', AUD: 'A$', NGN: '₦', ZAR: 'R', KES: 'KSh',
  GHS: 'GH₵', XOF: 'CFA', XAF: 'FCFA', INR: '₹', MXN: 'MX$', BRL: 'R$', JPY: '¥', PHP: '₱',
};

function sym(code) {
  if (code === undefined || code === null || code === '') return '$';
  code = String(code);
  return Object.prototype.hasOwnProperty.call(CURRENCY_SYMBOLS, code) ? CURRENCY_SYMBOLS[code] : code;
}

// Leading decimal number of a value (sign, fraction, exponent); NaN when there is none.
const DECIMAL_RE = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
function readNum(v) {
  if (typeof v === 'number') return v;
  const m = DECIMAL_RE.exec(String(v).trimStart());
  return m ? Number(m[0]) : NaN;
}

// Two decimals from the double's exact binary value, halves away from zero:
// 2.125 -> "2.13", 1.005 -> "1.00" (its binary value lies below 1.005).
function toFixed2(x) {
  if (!Number.isFinite(x)) return String(x);
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const bits = view.getBigUint64(0);
  const biased = Number(bits >> 52n);
  let mant = bits & ((1n << 52n) - 1n);
  let exp = -1074;
  if (biased > 0) { mant |= 1n << 52n; exp = biased - 1075; }
  let cents;
  if (exp >= 0) {
    cents = (mant * 100n) << BigInt(exp);
  } else {
    const num = mant * 100n, den = 1n << BigInt(-exp);
    cents = num / den;
    if ((num % den) * 2n >= den) cents += 1n;
  }
  const digits = cents.toString().padStart(3, '0');
  const sign = x < 0 && cents > 0n ? '-' : '';
  return sign + digits.slice(0, -2) + '.' + digits.slice(-2);
}
// The double nearest to the two-place rounding of x.
function round2(x) { return Number(toFixed2(x)); }

function fmt(amount, code) {
  let n = 0;
  if (typeof amount === 'string') n = amount === '' ? 0 : readNum(amount);
  else if (amount) n = Number(amount);
  return sym(code) + toFixed2(n);
}

function esc(v) {
  if (v === undefined || v === null) return '';
  return String(v).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// Escaped text with its line breaks kept as HTML line breaks.
function escLines(text) { return esc(text).replace(/\r?\n/g, '<br>'); }

// An error's message text when it has one, else the value itself (the service's error text).
function errorText(err) {
  return String(err !== null && err !== undefined && err.message !== undefined ? err.message : err);
}

function plural(n, word) { return n + ' ' + word + (n === 1 ? '' : 's'); }

// ---- rules: calendar ----

// The page's today is the UTC date, not the local one.
function todayUTC() { return new Date().toISOString().slice(0, 10); }

// Pure calendar sum on year-month-day text, the same in every time zone; '' for a malformed date.
function addDays(ymd, days) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(ymd || '');
  if (!m) return '';
  const d = new Date(0);
  d.setUTCFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]) + days);
  const p2 = (n) => String(n).padStart(2, '0');
  return String(d.getUTCFullYear()).padStart(4, '0') + '-' + p2(d.getUTCMonth() + 1) + '-' + p2(d.getUTCDate());
}

const TERMS = [
  ['', 'Custom', null], ['due_on_receipt', 'Due on receipt', 0], ['net_7', 'Net 7', 7],
  ['net_15', 'Net 15', 15], ['net_30', 'Net 30', 30], ['net_60', 'Net 60', 60],
];
const STATUSES = [['draft', 'Draft'], ['sent', 'Sent'], ['paid', 'Paid']];
const FREQUENCIES = [['weekly', 'Every week'], ['monthly', 'Every month'], ['quarterly', 'Every quarter'], ['yearly', 'Every year']];
const RECURRENCE_DAYS = { weekly: 7, monthly: 30, quarterly: 90, yearly: 365 };

// The TERMS row of a key; an unknown key reads as due at once, with no label.
function termOf(key) { return TERMS.find((t) => t[0] === key) || [key, undefined, 0]; }

// today: the page's today, passed in by callers that test many invoices at once.
function isOverdue(inv, today = todayUTC()) {
  if (inv.status === 'paid') return false;
  if (!inv.due_date) return false;
  return inv.due_date < today;
}

// ---- rules: numbering ----

// Largest digit value over all the invoices' numbers, plus one, after the prefix.
// BigInt keeps long digit runs exact; a run too long for the engine's whole numbers (a
// RangeError) leaves no number to propose: ''.
function numberAfter(list, prefix) {
  try {
    let max = 0n;
    for (const inv of list) {
      const digits = String(inv.invoice_number || '').replace(/[^0-9]/g, '');
      const v = digits ? BigInt(digits) : 0n;
      if (v > max) max = v;
    }
    return prefix + (max + 1n).toString().padStart(4, '0');
  } catch (err) {
    if (err instanceof RangeError) return '';
    throw err;
  }
}

// ---- rules: stored lines ----

function isBlank(v) { return v === undefined || v === null || v === 0 || v === ''; }
function readQty(v) { return isBlank(v) ? 1 : readNum(v); }
function readPrice(v) { return isBlank(v) ? 0 : readNum(v); }
// A stored quantity or price that is no number adds nothing, so totals and saving stay numeric.
function lineAmount(item) {
  const a = readQty(item.qty) * readPrice(item.price);
  return Number.isNaN(a) ? 0 : a;
}

// Stored items text to lines. Text that is not an array of line objects is kept whole as the
// description of one line, so that saving the form cannot silently drop it.
function readItems(text) {
  if (text === undefined || text === null || text === '') return [{ description: '', qty: 1, price: 0 }];
  let list;
  try {
    list = JSON.parse(text);
  } catch (err) {
    list = null;
  }
  const isLine = (o) => o !== null && typeof o === 'object' && !Array.isArray(o);
  if (Array.isArray(list) && list.every(isLine)) return list;
  return [{ description: String(text), qty: 1, price: 0 }];
}

// A row prints when it has a description or a quantity or price other than 0;
// here an emptied quantity counts as 0.
function isPrintedRow(it) {
  const nonZero = (v) => {
    const n = v === undefined || v === null || v === '' ? 0 : readNum(v);
    return !Number.isNaN(n) && n !== 0;
  };
  return !!it.description || nonZero(it.price) || nonZero(it.qty);
}

// ---- rules: totals ----

// Subtotal, discount, tax and total of the lines, unrounded. discount: { type, value }, type
// 'percent' or 'flat'. The editor and the printed page share it, so they always agree.
function invoiceTotals(items, taxRate, discount) {
  const subtotal = items.reduce((sum, item) => sum + lineAmount(item), 0);
  const amount = discount.type === 'percent' ? subtotal * (discount.value / 100) : discount.value;
  const afterDiscount = Math.max(0, subtotal - amount);
  const taxAmount = afterDiscount * (taxRate / 100);
  return {
    subtotal, taxRate, discountValue: discount.value, discountType: discount.type, discount: amount,
    afterDiscount, taxAmount, total: afterDiscount + taxAmount,
  };
}

// ---- rules: list index ----

// What the list needs of every invoice, worked out once per load: the counters, and the
// lower-cased names and numbers joined into one text that a search scans at native speed.
// Built a slice at a time between tasks, so a long list never holds up the page's frames.
const INDEX_SLICE = 20000;

async function indexInvoices(list) {
  const counts = { draft: 0, sent: 0, paid: 0 };
  const parts = [];
  const starts = new Int32Array(list.length + 1);
  let at = 0;
  for (let first = 0; first < list.length; first += INDEX_SLICE) {
    if (first) await new Promise((resolve) => setTimeout(resolve));
    const last = Math.min(list.length, first + INDEX_SLICE);
    for (let i = first; i < last; i++) {
      const inv = list[i];
      if (inv.status === 'draft' || inv.status === 'sent' || inv.status === 'paid') counts[inv.status]++;
      // A search text holds no line break (the field drops them), so no match spans two texts.
      const texts = String(inv.customer_name || '') + '\n' + String(inv.invoice_number || '') + '\n';
      starts[i] = at;
      at += texts.length;
      parts.push(texts);
    }
  }
  starts[list.length] = at;
  const index = { text: lowerJoined(parts, starts), starts, counts, overdue: 0, today: '' };
  markOverdue(index, list, todayUTC());
  return index;
}

// Lower-casing the joined text at once is far quicker than each part alone. A few
// characters grow when lower-cased; then the parts go one by one and `starts` follows them.
function lowerJoined(parts, starts) {
  const joined = parts.join('');
  const lower = joined.toLowerCase();
  if (lower.length === joined.length) return lower;
  let at = 0;
  const lowered = parts.map((part, i) => {
    starts[i] = at;
    const l = part.toLowerCase();
    at += l.length;
    return l;
  });
  starts[parts.length] = at;
  return lowered.join('');
}

function markOverdue(index, list, today) {
  let overdue = 0;
  for (const inv of list) if (isOverdue(inv, today)) overdue++;
  index.overdue = overdue;
  index.today = today;
}

// Positions of the invoices whose lower-cased name or number contains q, in list order.
function searchMatches(index, q) {
  const { text, starts } = index;
  const found = [];
  let row = 0;
  for (let at = text.indexOf(q); at >= 0; at = text.indexOf(q, starts[++row])) {
    while (starts[row + 1] <= at) row++;
    found.push(row);
  }
  return found;
}

// ---- rules: dashboard figures ----

// Figures of the cards, from one pass over the loaded list. Dates follow the UTC today.
function dashboardFigures(list, today) {
  const month = today.slice(0, 7);
  const year = today.slice(0, 4);
  const f = { paidMonth: 0, paidYear: 0, outstanding: 0, outCount: 0, overdue: 0, overCount: 0, drafts: 0 };
  for (const inv of list) {
    const total = Number(inv.total) || 0;
    const paid = inv.paid_date || '';
    if (inv.status === 'paid') {
      if (paid && paid.slice(0, 7) === month) f.paidMonth += total;
      if (paid && paid.slice(0, 4) === year) f.paidYear += total;
    } else if (inv.status === 'sent') {
      f.outstanding += total;
      f.outCount++;
      if (inv.due_date && inv.due_date < today) {
        f.overdue += total;
        f.overCount++;
      }
    } else if (inv.status === 'draft') {
      f.drafts++;
    }
  }
  return f;
}

// Customers grouped by name in any letter case; the newest invoice names the group.
function topCustomers(list) {
  const groups = new Map();
  for (const inv of list) {
    if (!inv.customer_name) continue;
    const key = inv.customer_name.toLowerCase();
    if (!groups.has(key)) groups.set(key, { name: inv.customer_name, count: 0, sum: 0 });
    const g = groups.get(key);
    g.count++;
    g.sum += Number(inv.total) || 0;
  }
  return [...groups.values()].sort((a, b) => b.sum - a.sum).slice(0, 5);
}

// The six months ending with the current one, on the local calendar.
function revenueBars(list, now) {
  const bars = [];
  for (let k = 5; k >= 0; k--) {
    const d = new Date(now.getFullYear(), now.getMonth() - k, 1);
    const key = String(d.getFullYear()).padStart(4, '0') + '-' + String(d.getMonth() + 1).padStart(2, '0');
    const total = list.reduce((s, inv) =>
      inv.status === 'paid' && (inv.paid_date || '').slice(0, 7) === key ? s + (Number(inv.total) || 0) : s, 0);
    bars.push({ key, label: d.toLocaleString(undefined, { month: 'short' }), total });
  }
  return bars;
}

// ---- rules: share-link texts ----

// A list entry's amount in its own currency, else the business currency.
function listedAmount(inv, currency) {
  return fmt(inv.total, inv.currency || currency);
}

// biz: the business profile's `name` and `currency`.
function invoiceMessage(inv, biz) {
  const name = inv.customer_name || '';
  const greeting = name ? 'Hi ' + name.split(' ')[0] : 'Hello';
  return greeting + ', here is invoice ' + (inv.invoice_number || '') + ' for ' + listedAmount(inv, biz.currency) +
    ' from ' + (biz.name || 'us') + '.';
}

function mailtoLink(address, inv, biz) {
  const number = inv.invoice_number || '';
  const name = biz.name || '';
  const subject = 'Invoice ' + number + ' from ' + (name || 'us');
  const body = [
    'Hi ' + (inv.customer_name || 'there') + ',', '',
    'Please find invoice ' + number + ' for ' + listedAmount(inv, biz.currency) + ' attached.', '',
    'Thank you for your business.', '',
    '— ' + name,
  ].join('\n');
  return 'mailto:' + encodeURIComponent(address) + '?subject=' + encodeURIComponent(subject) +
    '&body=' + encodeURIComponent(body);
}

// digits: the phone number's ASCII digits alone.
function whatsappLink(digits, inv, biz) {
  return 'https://wa.me/' + digits + '?text=' + encodeURIComponent(invoiceMessage(inv, biz));
}

// ---- DOM helpers ----

function byId(id) { return document.getElementById(id); }

// Field `id` of the shown page, or of `form`, an editor form that may be off screen by now.
function field(id, form) { return form ? form.querySelector('#' + id) : byId(id); }
function val(id, form) { const el = field(id, form); return el ? el.value : ''; }

function optionsHTML(pairs, selected) {
  return pairs.map(([value, label]) =>
    '<option value="' + esc(value) + '"' + (value === selected ? ' selected' : '') + '>' + esc(label) + '</option>').join('');
}

function fieldHTML(label, id, type, value, extra) {
  return '<div><label for="' + id + '">' + esc(label) + '</label>' +
    '<input type="' + type + '" id="' + id + '" value="' + esc(value) + '"' + (extra || '') + '></div>';
}

function placeholderHTML(text) {
  return '<div class="placeholder"><div class="placeholder-icon">📄</div>' +
    '<div class="placeholder-text">' + esc(text) + '</div></div>';
}

// Elements that act carry data-action="name"; one listener per event type on the region
// looks the name up in table[type] and calls that with the element and the event.
function delegate(region, table) {
  for (const type of Object.keys(table)) {
    region.addEventListener(type, (event) => {
      const el = event.target.closest('[data-action]');
      const act = el && region.contains(el) ? table[type][el.dataset.action] : undefined;
      if (act) act(el, event);
    });
  }
}

// Text inputs drop line breaks and everything past 524,288 characters; e-mail, url and date
// inputs clean their text too, and a textarea's markup loses a leading line break. So a field
// filled from stored text remembers it, what it shows and how often it had been edited: left
// untouched, it gives the stored text back. Any edit sends what the field holds, even one that
// ends where it began; an edit of a field that could not show all of its text would cut it:
// refused.
const filledFields = new WeakMap();
// Input and change events per field, counted for the whole run (see wireHandlers).
const fieldEdits = new WeakMap();
function editsOf(el) { return fieldEdits.get(el) || 0; }
function countEdit(event) { fieldEdits.set(event.target, editsOf(event.target) + 1); }
function rememberFilled(el, text) {
  if (el) filledFields.set(el, { text: text === undefined || text === null ? '' : String(text), shown: el.value, edits: editsOf(el) });
}
function fillField(el, text) {
  el.value = text;
  rememberFilled(el, text);
}
function isEdited(el, filled) { return editsOf(el) !== filled.edits || el.value !== filled.shown; }
// Blanks as e-mail and url inputs strip them from the ends.
const END_BLANKS = /^[\t\n\f\r ]+|[\t\n\f\r ]+$/g;
// What field `el` keeps of its stored text when it shows less than that: text inputs lose
// only their line breaks, e-mail and url inputs their blanks at the ends too; anything more
// was cut off at the length limit. Other kinds lose nothing that an edit would.
function isCut(el, filled) {
  if (!['text', 'email', 'url'].includes(el.type)) return false;
  const kept = filled.text.replace(/[\r\n]/g, '');
  return filled.shown.length < (el.type === 'text' ? kept : kept.replace(END_BLANKS, '')).length;
}
// The text to send from field `el`.
function formText(el) {
  if (!el) return '';
  const filled = filledFields.get(el);
  return filled && !isEdited(el, filled) ? filled.text : el.value;
}
// The texts that a save sends from `fields` ([id, key] pairs) of `form` (or the page), by key,
// and `stored()`, which makes them the fields' stored texts once the save has succeeded. A
// field edited meanwhile keeps counting as edited.
function textsToSend(fields, form) {
  const texts = {};
  const sent = [];
  for (const [id, key] of fields) {
    const el = field(id, form);
    texts[key] = formText(el);
    if (el) sent.push({ el, memory: filledFields.get(el), text: texts[key], shown: el.value, edits: editsOf(el) });
  }
  const stored = () => {
    for (const s of sent) {
      if (filledFields.get(s.el) === s.memory) filledFields.set(s.el, { text: s.text, shown: s.shown, edits: s.edits });
    }
  };
  return { texts, stored };
}
// The first of the fields `ids` of `form` (or the page) that was cut and has been edited, or null.
function cutEdit(ids, form) {
  for (const id of ids) {
    const el = field(id, form);
    const filled = el && filledFields.get(el);
    if (filled && isEdited(el, filled) && isCut(el, filled)) return { el, length: filled.text.length };
  }
  return null;
}
// Puts field `el` back as it was filled: it then counts as untouched again.
function restoreFilled(el) {
  const filled = filledFields.get(el);
  el.value = filled.shown;
  filledFields.set(el, { ...filled, edits: editsOf(el) });
}

// ---- notices ----

function showToast(message) {
  const t = byId('toast');
  t.textContent = message;
  t.classList.add('show');
  setTimeout(() => t.classList.remove('show'), 2500);
}

// `after` follows the reason in the alert.
function refuseCutEdit(cut, after = '') {
  alert('Not saved: this field holds ' + cut.length.toLocaleString('en-US') +
    ' characters of stored text, more than it can show, so saving your edit would cut it.' + after);
  if (cut.el) cut.el.focus();
}

// Runs a service call. A failure goes to the script console and then to onFail: a toast
// text, or a function given the error. The result is then FAILED.
const FAILED = Symbol('failed');
async function attempt(call, onFail) {
  try {
    return await call();
  } catch (err) {
    console.error(err);
    if (typeof onFail === 'function') onFail(err);
    else if (onFail) showToast(onFail);
    return FAILED;
  }
}

// Failed loads stay told on the page until they succeed, so that no failure looks like
// empty books: what failed -> its notice.
const LOAD_INVOICES = 'Invoices';
const LOAD_BUSINESS = 'Business profile';
const LOAD_CUSTOMERS = 'Customers';
const LOAD_CATALOG = 'Catalog';
const loadFailures = new Map();
function noteLoad(what, err) {
  if (err === undefined) loadFailures.delete(what);
  else loadFailures.set(what, what + ' could not be loaded: ' + errorText(err));
  const el = byId('loadNotice');
  el.textContent = [...loadFailures.values()].join('\n');
  el.hidden = loadFailures.size === 0;
}

// attempt() for a load of `what`, its outcome told through noteLoad.
async function attemptLoad(what, call) {
  let failure;
  const result = await attempt(call, (err) => { failure = err; });
  noteLoad(what, failure);
  return result;
}

// ---- page state (reloaded from the service at start-up) ----

let invoices = [];
let currentId = null;
let currentFilter = 'all';
let bizData = { name: '', email: '', phone: '', address: '', logo: '', currency: 'USD', invoice_prefix: 'INV-' };
// True once bizData holds the stored profile. Until then the dialog shows defaults that the
// user never saw stored, so it says why and Save sends nothing.
let bizLoaded = false;
let customerCache = [];
let catalogCache = [];
let productCache = [];

// The list: loads counted so that only the latest one draws, the latest load itself, and the
// index of the last.
let listLoads = 0;
let latestListLoad = Promise.resolve();
let listIndex = { text: '', starts: new Int32Array(1), counts: { draft: 0, sent: 0, paid: 0 }, overdue: 0, today: '' };
// The list's drawn window: the invoices that the tab and the search let through (in list
// order), the page's today when they were drawn, one row's height in px (0 until a row has
// been measured), and the rows [first, last) now drawn.
const listWindow = { shown: [], today: '', rowHeight: 0, drawn: { first: 0, last: 0 } };

// Saves run one after another (see saveInvoice). A save or a share may outlive its form's
// time on screen, so each editor form element keeps its own lines (the window._items it was
// drawn with) and its row: the invoice it was drawn for, or the one its first save stored.
let saveChain = Promise.resolve();
const formLines = new WeakMap();
const formRows = new WeakMap();
// Duplicates and "Generate next" not yet over, as 'action id' (see runOnce).
const runningActions = new Set();
// Line items whose description was cut by its field and then edited: item -> the stored length.
const cutItems = new WeakMap();

// ---- sidebar ----

function toggleSidebar() {
  byId('sidebar').classList.toggle('open');
  byId('sidebarBackdrop').classList.toggle('show');
}

function closeSidebarMobile() {
  if (window.innerWidth > 768) return;
  byId('sidebar').classList.remove('open');
  byId('sidebarBackdrop').classList.remove('show');
}

// ---- invoice list ----

function loadList() {
  latestListLoad = fetchList(++listLoads);
  return latestListLoad;
}

// A load that a later one overtook ends with that one: whoever awaits it then reads the
// newest list and its outcome, not an older failure.
async function fetchList(load) {
  let failure;
  let list = await attempt(() => DB.listInvoices(), (err) => { failure = err; });
  list = list === FAILED ? [] : list || [];
  const index = await indexInvoices(list);
  if (load !== listLoads) return latestListLoad;
  noteLoad(LOAD_INVOICES, failure);
  invoices = list;
  listIndex = index;
  applyAllFilters();
}

function applyAllFilters() {
  const q = val('searchInput').toLowerCase();
  const today = todayUTC();
  if (listIndex.today !== today) markOverdue(listIndex, invoices, today);
  let list = q ? searchMatches(listIndex, q).map((i) => invoices[i]) : invoices;
  if (currentFilter === 'overdue') list = list.filter((inv) => isOverdue(inv, today));
  else if (currentFilter !== 'all') list = list.filter((inv) => inv.status === currentFilter);
  renderList(list);
}

function renderList(list) {
  listWindow.today = listIndex.today;
  renderCounters();
  listWindow.shown = list;
  if (!list.length) {
    byId('invoiceList').innerHTML = '<div class="empty-list">No invoices match this filter.</div>';
    return;
  }
  drawListWindow(true);
}

function renderCounters() {
  const { counts, overdue } = listIndex;
  byId('cAll').textContent = String(invoices.length);
  byId('cDraft').textContent = String(counts.draft);
  byId('cSent').textContent = String(counts.sent);
  byId('cPaid').textContent = String(counts.paid);
  byId('cOverdue').textContent = String(overdue);
}

function invoiceRowHTML(inv) {
  const active = inv.id === currentId ? ' active' : '';
  const badge = isOverdue(inv, listWindow.today) ? '<span class="overdue-badge">Overdue</span>' : '';
  return '<div class="invoice-item' + active + '" data-action="open" data-id="' + Number(inv.id) + '">' +
    '<div class="invoice-item-top"><span class="invoice-item-number">' + esc(inv.invoice_number || 'Draft') + '</span>' + badge + '</div>' +
    '<div class="invoice-item-customer">' + esc(inv.customer_name || 'No customer') + '</div>' +
    '<div class="invoice-item-meta"><span>' + esc(inv.invoice_date || '') + '</span>' +
    '<span class="invoice-item-total">' + esc(listedAmount(inv, bizData.currency)) + '</span></div>' +
    '</div>';
}

// The list draws only the rows in and near its view, between two empty blocks that stand in
// for the rest, so a list of thousands costs what a short one does. This relies on every row having
// one height (each of its lines holds one line of text), taken from a drawn row.
const LIST_MARGIN = 6;   // rows drawn beyond each edge of the view: each costs layout time

// Rows [first, last) of the shown list that the view needs, with `margin` rows beyond each edge.
function listRange(el, margin) {
  const { shown, rowHeight } = listWindow;
  const total = shown.length;
  if (!rowHeight) return { first: 0, last: Math.min(total, 2 * LIST_MARGIN) };
  const view = el.clientHeight;
  const top = Math.min(el.scrollTop, Math.max(0, total * rowHeight - view));
  return {
    first: Math.max(0, Math.floor(top / rowHeight) - margin),
    last: Math.min(total, Math.ceil((top + view) / rowHeight) + margin),
  };
}

function listSpacerHTML(rows) {
  return rows ? '<div style="height:' + rows * listWindow.rowHeight + 'px"></div>' : '';
}

// Redraws when forced or when scrolling has brought the view near an edge of the drawn rows.
function drawListWindow(force) {
  const el = byId('invoiceList');
  const { shown, drawn } = listWindow;
  if (!shown.length) return;
  const need = listRange(el, LIST_MARGIN / 2);
  if (!force && drawn.first <= need.first && drawn.last >= need.last) return;
  const { first, last } = listRange(el, LIST_MARGIN);
  el.innerHTML = listSpacerHTML(first) + shown.slice(first, last).map(invoiceRowHTML).join('') +
    listSpacerHTML(shown.length - last);
  listWindow.drawn = { first, last };
  const height = el.querySelector('.invoice-item').getBoundingClientRect().height;
  if (height && height !== listWindow.rowHeight) {
    listWindow.rowHeight = height;
    drawListWindow(true);
  }
}

function filterList() { applyAllFilters(); }

function setFilter(filter) {
  currentFilter = filter;
  document.querySelectorAll('.status-tab').forEach((tab) => {
    tab.classList.toggle('active', tab.dataset.filter === filter);
  });
  applyAllFilters();
}

function nextNumber() { return numberAfter(invoices, bizData.invoice_prefix || 'INV-'); }

// ---- business profile and logo ----

const LOGO_MAX_BYTES = 2 * 1024 * 1024;

async function loadBusiness() {
  const b = await attemptLoad(LOAD_BUSINESS, () => DB.getBusiness());
  if (b !== FAILED) {
    if (b !== null && b !== undefined) bizData = b;
    bizLoaded = true;
  }
  return bizLoaded;
}

function prefillBiz() {
  fillField(byId('bizName'), bizData.name || '');
  fillField(byId('bizEmail'), bizData.email || '');
  fillField(byId('bizPhone'), bizData.phone || '');
  fillField(byId('bizAddress'), bizData.address || '');
  byId('bizCurrency').value = bizData.currency || 'USD';
  fillField(byId('bizPrefix'), bizData.invoice_prefix || 'INV-');
  renderLogo();
}

// Asks for the profile again while it has not loaded, and refills the dialog once it has.
async function retryBusiness() {
  if (!bizLoaded && await loadBusiness()) prefillBiz();
  const note = byId('bizLoadNotice');
  note.textContent = bizLoaded ? '' : loadFailures.get(LOAD_BUSINESS) + '. Save is off until it loads.';
  note.hidden = bizLoaded;
  renderLogo();
}

function renderLogo() {
  const box = byId('logoImg');
  box.textContent = '';
  if (bizData.logo) {
    // The data URL is set as a property, never parsed as markup.
    const img = document.createElement('img');
    img.alt = '';
    img.src = bizData.logo;
    box.appendChild(img);
  } else {
    box.innerHTML = '<span class="logo-none">No logo</span>';
  }
  // While the profile cannot be read its logo is unknown, and may be what breaks it.
  byId('removeLogoBtn').style.display = bizData.logo || !bizLoaded ? 'inline-flex' : 'none';
}

function uploadLogo(event) {
  const file = event.target.files && event.target.files[0];
  if (!file) return;
  if (file.size > LOGO_MAX_BYTES) {
    alert('Image too large — keep it under 2MB');
    return;
  }
  const reader = new FileReader();
  reader.onload = () => storeLogo(() => DB.saveLogo(reader.result), reader.result,
    'Logo uploaded', () => alert('Upload failed'));
  reader.readAsDataURL(file);
}

async function removeLogo() {
  if (!confirm('Remove the logo?')) return;
  await storeLogo(() => DB.removeLogo(), null, 'Logo removed', 'Remove failed');
  await retryBusiness();
}

// The page shows `logo` only once the service has stored it: after a failure the old
// logo is still the stored one, so it stays on show.
async function storeLogo(send, logo, doneText, onFail) {
  if (await attempt(send, onFail) === FAILED) return;
  bizData.logo = logo;
  renderLogo();
  showToast(doneText);
}

async function openBizModal() {
  if (!bizLoaded) await retryBusiness();
  byId('bizModal').classList.add('open');
}

function closeBizModal() { byId('bizModal').classList.remove('open'); }

const BIZ_TEXTS = [['bizName', 'name'], ['bizEmail', 'email'], ['bizPhone', 'phone'],
  ['bizAddress', 'address'], ['bizPrefix', 'invoice_prefix']];

async function saveBiz() {
  if (!bizLoaded) {
    showToast('Not saved: the business profile could not be loaded');
    return;
  }
  const cut = cutEdit(BIZ_TEXTS.map(([id]) => id));
  if (cut) {
    // The dialog keeps its fields for the whole run, so a refused edit left in place would
    // refuse every later Save: it is undone.
    restoreFilled(cut.el);
    refuseCutEdit(cut, ' Your edit of it is undone, so the rest can be saved.');
    return;
  }
  const { texts, stored } = textsToSend(BIZ_TEXTS);
  const input = {
    name: texts.name,
    email: texts.email,
    phone: texts.phone,
    address: texts.address,
    currency: byId('bizCurrency').value,
    invoice_prefix: texts.invoice_prefix || 'INV-',
  };
  if (await attempt(() => DB.saveBusiness(input), 'Save failed') === FAILED) return;
  Object.assign(bizData, input);
  stored();
  closeBizModal();
  showToast('Business info saved');
}

// ---- customers ----

function customerOptionsHTML() {
  return customerCache.map((c) => '<option value="' + esc(c.name) + '"></option>').join('');
}

async function loadCustomers() {
  const list = await attemptLoad(LOAD_CUSTOMERS, () => DB.listCustomers());
  customerCache = list === FAILED ? [] : list || [];
  const options = byId('customerList');
  if (options) options.innerHTML = customerOptionsHTML();
}

// Fills each of the form's fields [id, customer key] from customer c; onlyEmpty leaves typed text.
function fillCustomer(c, fields, onlyEmpty) {
  for (const [id, key] of fields) {
    const el = byId(id);
    if (el && !(onlyEmpty && el.value)) fillField(el, c[key] || '');
  }
}

function autofillCustomer(name) {
  const key = String(name).toLowerCase();
  const c = customerCache.find((x) => String(x.name || '').toLowerCase() === key);
  if (c) fillCustomer(c, [['fCustPhone', 'phone'], ['fCustEmail', 'email'], ['fCustAddr', 'address']], true);
}

// Customers that did not load are asked for again; while they fail, the picker says so. It
// fills the form it was opened for: when another is shown by the time they have loaded, nothing.
async function openCustomerPicker() {
  const form = byId('invoiceForm');
  if (loadFailures.has(LOAD_CUSTOMERS)) await loadCustomers();
  if (!form || !form.isConnected) return;
  if (!customerCache.length) {
    alert(loadFailures.get(LOAD_CUSTOMERS) || 'No saved customers yet. They are auto-saved when you create invoices.');
    return;
  }
  const lines = customerCache.map((c, i) =>
    (i + 1) + '. ' + (c.name || '') + (c.email ? ' — ' + c.email : ''));
  const reply = prompt('Select a customer by number:\n\n' + lines.join('\n'));
  const n = parseInt(reply, 10);
  const c = Number.isNaN(n) ? undefined : customerCache[n - 1];
  if (!c) return;
  fillCustomer(c, [['fCustName', 'name'], ['fCustEmail', 'email'], ['fCustPhone', 'phone'], ['fCustAddr', 'address']], false);
}

// ---- catalogue ----

async function loadCatalog() {
  const items = await attemptLoad(LOAD_CATALOG, () => DB.listCatalog());
  catalogCache = items === FAILED ? [] : items || [];
  const products = await attempt(() => DB.getProducts());
  productCache = products === FAILED ? catalogCache.map((i) => ({ name: i.name, price: i.price })) : products || [];
  let dl = byId('catalogDL');
  if (!dl) {
    // Lives on the body so it outlives every redraw of the main area.
    dl = document.createElement('datalist');
    dl.id = 'catalogDL';
    document.body.appendChild(dl);
  }
  dl.innerHTML = productCache.map((p) =>
    '<option value="' + esc(p.name) + '">' + esc(p.name) + ' — ' + esc(fmt(p.price, bizData.currency)) + '</option>'
  ).join('');
  renderCatalogList();
}

// A catalogue that did not load is asked for again.
async function openCatalogModal() {
  byId('catalogModal').classList.add('open');
  renderCatalogList();
  if (loadFailures.has(LOAD_CATALOG)) await loadCatalog();
}

function closeCatalogModal() { byId('catalogModal').classList.remove('open'); }

function renderCatalogList() {
  const list = byId('catalogList');
  if (!list) return;
  if (!catalogCache.length) {
    const text = loadFailures.get(LOAD_CATALOG) || 'No saved items yet. Add your first above.';
    list.innerHTML = '<div class="catalog-empty">' + esc(text) + '</div>';
    return;
  }
  list.innerHTML = catalogCache.map((it) =>
    '<div class="catalog-row">' +
      '<span class="catalog-name">' + esc(it.name) + '</span>' +
      '<span class="catalog-price">' + esc(fmt(it.price, bizData.currency)) + '</span>' +
      '<button class="btn btn-danger btn-sm" data-action="deleteItem" data-id="' + Number(it.id) + '">Remove</button>' +
    '</div>'
  ).join('');
}

async function saveCatalogItem() {
  const nameEl = byId('catName');
  const priceEl = byId('catPrice');
  const name = nameEl.value.trim();
  const price = readNum(priceEl.value);
  if (!name) {
    alert('Enter an item name.');
    return;
  }
  const item = { name, price: Number.isNaN(price) ? 0 : price };
  if (await attempt(() => DB.saveCatalogItem(item), 'Save failed') === FAILED) return;
  nameEl.value = '';
  priceEl.value = '';
  await loadCatalog();
  showToast('Item saved');
}

async function deleteCatalogItem(id) {
  if (!confirm('Remove this item from your catalog?')) return;
  await attempt(() => DB.deleteCatalogItem(id), (err) => showToast('Remove failed: ' + errorText(err)));
  await loadCatalog();
}

// ---- editor ----

// A number proposed from a list or a prefix that did not load could repeat a stored one or
// follow the wrong prefix: both are asked for again, and while either fails the number is left
// for the user to fill in.
async function newInvoice() {
  if (loadFailures.has(LOAD_INVOICES)) await loadList();
  if (!bizLoaded) await retryBusiness();
  currentId = null;
  applyAllFilters();
  renderForm({
    invoice_number: loadFailures.has(LOAD_INVOICES) || !bizLoaded ? '' : nextNumber(),
    invoice_date: todayUTC(),
    status: 'draft',
    items: JSON.stringify([{ description: '', qty: 1, price: 0 }]),
  });
  closeSidebarMobile();
}

// Resolves true once the invoice's form is drawn, false when it could not be fetched.
async function loadInvoice(id) {
  const inv = await attempt(() => DB.getInvoice(id), 'Could not open invoice');
  if (inv === FAILED) return false;
  currentId = id;
  applyAllFilters();
  renderForm(inv || {});
  closeSidebarMobile();
  return true;
}

function detailsCardHTML(inv, currency) {
  const currencyOptions = Object.keys(CURRENCY_SYMBOLS).map((c) => [c, c + ' ' + CURRENCY_SYMBOLS[c]]);
  return '<div class="form-card"><div class="card-head"><div class="card-title">Invoice Details</div>' +
      '<div class="card-head-actions">' +
        '<select id="fCurrency" data-action="currency">' + optionsHTML(currencyOptions, currency) + '</select>' +
        '<select id="fStatus" data-action="status">' + optionsHTML(STATUSES, inv.status) + '</select>' +
      '</div></div>' +
      '<div class="grid4">' +
        fieldHTML('Invoice #', 'fNum', 'text', inv.invoice_number) +
        fieldHTML('Invoice Date', 'fDate', 'date', inv.invoice_date, ' data-action="terms"') +
        '<div><label for="fTerms">Payment Terms</label><select id="fTerms" data-action="terms">' +
          optionsHTML(TERMS, inv.payment_terms || '') + '</select></div>' +
        fieldHTML('Due Date', 'fDue', 'date', inv.due_date) +
      '</div>' +
      '<div class="paid-date-row" id="paidDateRow"' + (inv.status === 'paid' ? '' : ' style="display:none"') + '>' +
        '<label for="fPaidDate">Payment Date</label><input type="date" id="fPaidDate" value="' + esc(inv.paid_date || todayUTC()) + '">' +
      '</div></div>';
}

function customerCardHTML(inv) {
  return '<div class="form-card"><div class="card-head"><div class="card-title">Customer</div>' +
      '<button type="button" class="btn btn-secondary btn-sm" data-action="pickCustomer">Pick from saved</button></div>' +
      '<div class="grid2">' +
        fieldHTML('Name', 'fCustName', 'text', inv.customer_name, ' list="customerList" data-action="customerName"') +
        fieldHTML('Email', 'fCustEmail', 'email', inv.customer_email) +
        fieldHTML('Phone', 'fCustPhone', 'text', inv.customer_phone) +
        fieldHTML('Address', 'fCustAddr', 'text', inv.customer_address) +
      '</div><datalist id="customerList">' + customerOptionsHTML() + '</datalist></div>';
}

function itemsCardHTML(inv, currency) {
  const discType = inv.discount_type || 'percent';
  return '<div class="form-card"><div class="card-title">Line Items</div>' +
      '<table class="items-table"><thead><tr><th>Description</th><th>Qty</th><th>Unit Price</th><th>Total</th><th style="width:36px"></th></tr></thead>' +
      '<tbody id="itemsBody"></tbody></table>' +
      '<button type="button" class="add-item-btn" data-action="addRow">+ Add line item</button>' +
      '<div class="totals">' +
        '<div class="totals-row"><span class="totals-label">Subtotal</span><span class="totals-value" id="tSub">' + esc(sym(currency)) + '0.00</span></div>' +
        '<div class="totals-row"><span class="totals-label">Discount</span><span class="totals-value">' +
          '<input type="number" id="fDiscVal" min="0" step="0.01" value="' + esc(Number(inv.discount_value || 0)) + '" data-action="totals">' +
          '<select id="fDiscType" data-action="discountType">' +
            optionsHTML([['percent', '%'], ['flat', sym(currency)]], discType) + '</select></span></div>' +
        '<div class="totals-row"><span class="totals-label">Tax %</span><span class="totals-value">' +
          '<input type="number" id="fTax" min="0" max="100" step="0.1" value="' + esc(Number(inv.tax || 0)) + '" data-action="totals"></span></div>' +
        '<div class="totals-row grand"><span class="totals-label">Total</span><span class="totals-value" id="tTotal">' + esc(sym(currency)) + '0.00</span></div>' +
      '</div></div>';
}

function warrantyCardHTML(inv) {
  const open = !!(inv.warranty_serial || inv.warranty_start || inv.warranty_end);
  return '<div class="form-card"><div class="card-head"><div class="card-title">Warranty Tracking</div>' +
      '<span class="section-toggle" id="warrantyToggle" data-action="warranty">' + (open ? 'Hide' : 'Add warranty') + '</span></div>' +
      '<div class="warranty-section' + (open ? ' open' : '') + '" id="warrantySection"><div class="grid3">' +
        fieldHTML('Serial Number', 'fSerial', 'text', inv.warranty_serial) +
        fieldHTML('Warranty Start', 'fWarStart', 'date', inv.warranty_start) +
        fieldHTML('Warranty End', 'fWarEnd', 'date', inv.warranty_end) +
      '</div></div></div>';
}

function paymentCardHTML(inv) {
  return '<div class="form-card"><div class="card-title">Online Payment</div>' +
      '<div class="caption">Optional payment link — shown as "Pay online" on the printed invoice.</div>' +
      '<input type="url" id="fPaymentLink" value="' + esc(inv.payment_link) + '" placeholder="https://pay.example.com/invoice/123"></div>';
}

function recurringCardHTML(inv, stored) {
  const recurring = Number(inv.recurring) === 1;
  return '<div class="form-card"><div class="recurring-row">' +
      '<input type="checkbox" id="fRecurring"' + (recurring ? ' checked' : '') + ' data-action="recurring">' +
      '<label for="fRecurring">Recurring invoice</label>' +
      '<select id="fRecurringFreq"' + (recurring ? '' : ' disabled') + '>' +
        optionsHTML(FREQUENCIES, inv.recurring_frequency || 'monthly') + '</select>' +
      (stored && recurring ? '<button type="button" class="btn btn-secondary btn-sm" data-action="nextRecurring">Generate next</button>' : '') +
    '</div></div>';
}

// The notes are set once the form is drawn (see renderForm).
function notesCardHTML() {
  return '<div class="form-card"><div class="card-title">Notes</div>' +
      '<textarea id="fNotes" placeholder="Payment terms, delivery notes, thank you message…"></textarea></div>';
}

function formActionsHTML(stored) {
  return '<div class="form-actions">' +
      '<button type="button" class="btn btn-primary" data-action="save">Save Invoice</button>' +
      '<button type="button" class="btn btn-secondary" data-action="print">Print / PDF</button>' +
      (stored ?
        '<button type="button" class="btn btn-secondary" data-action="email">Email</button>' +
        '<button type="button" class="btn btn-secondary btn-whatsapp" data-action="whatsapp">WhatsApp</button>' +
        '<button type="button" class="btn btn-secondary" data-action="duplicate">Duplicate</button>' +
        '<button type="button" class="btn btn-danger btn-sm" data-action="delete">Delete</button>' : '') +
    '</div>';
}

// The editor's text fields and the stored fields they are filled from.
const FORM_TEXTS = [
  ['fNum', 'invoice_number'], ['fCustName', 'customer_name'], ['fCustEmail', 'customer_email'],
  ['fCustPhone', 'customer_phone'], ['fCustAddr', 'customer_address'], ['fDate', 'invoice_date'],
  ['fDue', 'due_date'], ['fNotes', 'notes'], ['fSerial', 'warranty_serial'],
  ['fWarStart', 'warranty_start'], ['fWarEnd', 'warranty_end'], ['fPaidDate', 'paid_date'],
  ['fPaymentLink', 'payment_link'],
];

function renderForm(inv) {
  const currency = inv.currency || bizData.currency || 'USD';
  const stored = currentId !== null;
  byId('mainArea').innerHTML = '<div id="invoiceForm">' +
    detailsCardHTML(inv, currency) + customerCardHTML(inv) + itemsCardHTML(inv, currency) +
    warrantyCardHTML(inv) + paymentCardHTML(inv) + recurringCardHTML(inv, stored) + notesCardHTML() +
    formActionsHTML(stored) + '</div>';
  // Set, not parsed: the parser hands a long text to the text area in pieces, and each
  // piece makes it take in all of the text again.
  byId('fNotes').value = inv.notes == null ? '' : String(inv.notes);
  window._items = readItems(inv.items);
  const form = byId('invoiceForm');
  formLines.set(form, window._items);
  if (stored) formRows.set(form, currentId);
  renderRows();
  calcTotals();
  for (const [id, key] of FORM_TEXTS) {
    rememberFilled(byId(id), key === 'paid_date' ? inv.paid_date || todayUTC() : inv[key]);
  }
}

// The currency choice drives every symbol in the form, the flat-discount option included.
function changeCurrency() {
  renderRows();
  calcTotals();
  const flat = byId('fDiscType').querySelector('option[value="flat"]');
  if (flat) flat.textContent = sym(formCurrency());
}

function applyTerms() {
  const term = val('fTerms');
  if (!term) return;
  const date = val('fDate');
  if (!date) return;
  const due = addDays(date, termOf(term)[2]);
  if (due) byId('fDue').value = due;
}

function togglePaidDate() {
  byId('paidDateRow').style.display = val('fStatus') === 'paid' ? '' : 'none';
}

function toggleRecurring() {
  byId('fRecurringFreq').disabled = !byId('fRecurring').checked;
}

function toggleWarranty() {
  const open = byId('warrantySection').classList.toggle('open');
  byId('warrantyToggle').textContent = open ? 'Hide' : 'Add warranty';
}

// ---- line items and totals ----

function formCurrency() { return val('fCurrency') || 'USD'; }

// A row's fields carry the item key they edit as their action (see wireHandlers).
function renderRows() {
  const s = sym(formCurrency());
  const body = byId('itemsBody');
  body.innerHTML = window._items.map((item) =>
    '<tr>' +
      '<td><input type="text" list="catalogDL" value="' + esc(item.description) + '" data-action="description"></td>' +
      '<td><input type="number" class="qty-input" min="0" value="' + esc(isBlank(item.qty) ? 1 : item.qty) + '" data-action="qty"></td>' +
      '<td><input type="number" class="price-input" min="0" step="0.01" value="' + esc(toFixed2(readPrice(item.price))) + '" data-action="price"></td>' +
      '<td class="row-total">' + esc(s + toFixed2(lineAmount(item))) + '</td>' +
      '<td><button type="button" class="remove-row" title="Remove line" data-action="removeRow">×</button></td>' +
    '</tr>').join('');
  window._items.forEach((item, i) => rememberFilled(body.rows[i].cells[0].firstChild, item.description));
}

function pickCatalog(index, text) {
  const wanted = String(text).toLowerCase();
  const product = productCache.find((p) => String(p.name || '').toLowerCase() === wanted);
  const item = window._items[index];
  if (!product || !item) return;
  const price = readPrice(item.price);
  if (price !== 0 && !Number.isNaN(price)) return;
  item.price = Number(product.price || 0);
  renderRows();
  calcTotals();
}

function addRow() {
  window._items.push({ description: '', qty: 1, price: 0 });
  renderRows();
  calcTotals();
}

function removeRow(index) {
  window._items.splice(index, 1);
  renderRows();
  calcTotals();
}

// Only the edited row's total and the totals change, so the field keeps focus and caret.
function updateRow(index, key, text) {
  const item = window._items[index];
  if (!item) return;
  const row = byId('itemsBody').rows[index];
  const desc = key === 'description' && row ? row.cells[0].firstChild : undefined;
  const filled = desc && filledFields.get(desc);
  if (filled && isCut(desc, filled) && !cutItems.has(item)) cutItems.set(item, filled.text.length);
  item[key] = String(text);
  if (row) row.cells[3].textContent = sym(formCurrency()) + toFixed2(lineAmount(item));
  calcTotals();
}

// The totals of editor form `form`, the shown one by default: its lines with its discount and
// tax fields.
function formTotals(form = byId('invoiceForm')) {
  const taxText = val('fTax', form), discText = val('fDiscVal', form);
  return invoiceTotals(formLines.get(form) || [], taxText === '' ? 0 : readNum(taxText),
    { type: val('fDiscType', form) || 'percent', value: discText === '' ? 0 : readNum(discText) });
}

function calcTotals() {
  const t = formTotals();
  const s = sym(formCurrency());
  byId('tSub').textContent = s + toFixed2(t.subtotal);
  byId('tTotal').textContent = s + toFixed2(t.total);
}

// ---- saving, deleting, duplicating, recurrence ----

// Editor form `form` as an InvoiceInput, and `stored` to call once the service has stored it.
function formInvoiceInput(form) {
  const t = formTotals(form);
  const recurring = field('fRecurring', form);
  const { texts, stored } = textsToSend(FORM_TEXTS, form);
  const input = {
    id: formRows.get(form) || 0,
    invoice_number: texts.invoice_number,
    customer_name: texts.customer_name,
    customer_email: texts.customer_email,
    customer_phone: texts.customer_phone,
    customer_address: texts.customer_address,
    invoice_date: texts.invoice_date,
    due_date: texts.due_date,
    items: JSON.stringify(formLines.get(form) || []),
    subtotal: round2(t.subtotal),
    tax: t.taxRate,
    total: round2(t.total),
    notes: texts.notes,
    warranty_serial: texts.warranty_serial,
    warranty_start: texts.warranty_start,
    warranty_end: texts.warranty_end,
    status: val('fStatus', form),
    currency: val('fCurrency', form),
    paid_date: texts.paid_date,
    payment_terms: val('fTerms', form),
    discount_type: t.discountType,
    discount_value: t.discountValue,
    payment_link: texts.payment_link,
    recurring: recurring && recurring.checked ? 1 : 0,
    recurring_frequency: val('fRecurringFreq', form),
  };
  return { input, stored };
}

// Saves editor form `form`, the shown one by default. A second press on a new invoice's form
// waits for the first save and then updates the row that the first created instead of
// inserting another, also once another form is shown.
function saveInvoice(form = byId('invoiceForm')) {
  if (!form) return saveChain;
  const cut = cutFormEdit(form);
  if (cut) {
    refuseCutEdit(cut);
    return saveChain;
  }
  const { input, stored } = formInvoiceInput(form);
  saveChain = saveChain.then(() => sendInvoice(form, input, stored));
  return saveChain;
}

function cutFormEdit(form) {
  const cut = cutEdit(FORM_TEXTS.map(([id]) => id), form);
  if (cut) return cut;
  const items = formLines.get(form) || [];
  const i = items.findIndex((item) => cutItems.has(item));
  if (i < 0) return null;
  const row = field('itemsBody', form).rows[i];
  return { el: row && row.cells[0].firstChild, length: cutItems.get(items[i]) };
}

async function sendInvoice(form, input, stored) {
  if (!input.id && formRows.has(form)) input.id = formRows.get(form);
  const id = await attempt(() => DB.saveInvoice(input), (err) => showToast('Save failed: ' + errorText(err)));
  if (id === FAILED) return;
  formRows.set(form, id);
  stored();
  if (form.isConnected) currentId = id;
  showToast('Invoice saved');
  await loadList();
  await loadCustomers();
}

async function deleteInvoice(id) {
  if (!confirm('Delete this invoice?')) return;
  if (await attempt(() => DB.deleteInvoice(id), 'Delete failed') === FAILED) return;
  currentId = null;
  byId('mainArea').innerHTML = placeholderHTML('Invoice deleted');
  await loadList();
  showToast('Invoice deleted');
}

// Runs action() unless the same action on the same invoice is still running: a second press
// before the first has opened its copy would make a second copy.
async function runOnce(name, id, action) {
  const key = name + ' ' + id;
  if (runningActions.has(key)) return;
  runningActions.add(key);
  try {
    await action();
  } finally {
    runningActions.delete(key);
  }
}

function duplicateInvoice(id) {
  return runOnce('duplicate', id, async () => {
    const copyId = await attempt(() => DB.duplicateInvoice(id), 'Duplicate failed');
    if (copyId === FAILED) return;
    showToast('Invoice duplicated');
    await loadList();
    await loadInvoice(copyId);
  });
}

function generateNextRecurring(id) {
  return runOnce('next', id, () => makeNextRecurring(id));
}

async function makeNextRecurring(id) {
  if (!confirm('Generate the next invoice in this recurring series?')) return;
  const freq = val('fRecurringFreq');
  const copyId = await attempt(() => DB.duplicateInvoice(id));
  if (copyId === FAILED) return;
  await loadList();
  if (!(await loadInvoice(copyId))) return;
  const form = byId('invoiceForm');
  setTimeout(() => {
    if (!form || !form.isConnected) return;
    const date = byId('fDate');
    date.value = addDays(date.value || todayUTC(), RECURRENCE_DAYS[freq] || 30);
    applyTerms();
    showToast('Next recurring invoice created');
  }, 200);
}

// ---- dashboard ----

function statCard(label, value, meta, alertClass) {
  return '<div class="stat-card' + (alertClass ? ' stat-card--alert' : '') + '">' +
    '<div class="stat-card__label">' + label + '</div>' +
    '<div class="stat-card__value">' + esc(value) + '</div>' +
    '<div class="stat-card__meta">' + esc(meta) + '</div></div>';
}

function chartHTML(bars, cur) {
  const scale = Math.max(1, ...bars.map((b) => b.total));
  return '<div class="chart">' + bars.map((b) =>
    '<div class="chart-bar" style="height:' + (b.total / scale * 100) + '%">' +
      (b.total > 0 ? '<span class="chart-value">' + esc(fmt(b.total, cur).replace(/\.00$/, '')) + '</span>' : '') +
      '<span class="chart-label">' + esc(b.label) + '</span>' +
    '</div>').join('') + '</div>';
}

function customersHTML(top, cur) {
  if (!top.length) return '<div class="customer-empty">No customer data yet</div>';
  return '<div class="customer-list">' + top.map((c) =>
    '<div class="customer-row"><span><strong>' + esc(c.name) + '</strong> ' +
      '<span class="customer-count">' + plural(c.count, 'invoice') + '</span></span>' +
      '<span class="amount">' + esc(fmt(c.sum, cur)) + '</span></div>').join('') + '</div>';
}

function dashboardHeadHTML() {
  return '<h2 class="dash-title">Dashboard</h2><p class="subtitle">Overview of your invoicing activity</p>';
}

// Figures from a list that did not load would read as empty books: the list is asked for
// again, and while it fails the dashboard says why it shows none.
async function showDashboard() {
  if (loadFailures.has(LOAD_INVOICES)) await loadList();
  currentId = null;
  applyAllFilters();
  if (loadFailures.has(LOAD_INVOICES)) {
    byId('mainArea').innerHTML = '<div class="dashboard">' + dashboardHeadHTML() +
      '<div class="load-notice" role="alert">The figures cannot be worked out because the invoices could not be loaded.</div></div>';
    return;
  }
  const cur = bizData.currency || 'USD';
  const f = dashboardFigures(invoices, todayUTC());
  byId('mainArea').innerHTML =
    '<div class="dashboard">' + dashboardHeadHTML() +
      '<div class="stat-grid">' +
        statCard('Paid this month', fmt(f.paidMonth, cur), 'Year to date: ' + fmt(f.paidYear, cur)) +
        statCard('Outstanding', fmt(f.outstanding, cur), plural(f.outCount, 'invoice') + ' sent') +
        statCard('Overdue', fmt(f.overdue, cur), plural(f.overCount, 'invoice') + ' overdue', f.overCount > 0) +
        statCard('Total invoices', String(invoices.length), f.drafts + ' in draft') +
      '</div>' +
      '<div class="dash-row">' +
        '<div class="dash-section"><h3>Revenue — Last 6 months</h3>' + chartHTML(revenueBars(invoices, new Date()), cur) + '</div>' +
        '<div class="dash-section"><h3>Top Customers</h3>' + customersHTML(topCustomers(invoices), cur) + '</div>' +
      '</div>' +
    '</div>';
}

// ---- sharing ----

function findListed(id) {
  return invoices.find((inv) => Number(inv.id) === Number(id));
}

// The list entry that a share's message is made from. A list that did not load is asked for
// again; while it fails, the share is refused with a notice.
async function listedForShare(id) {
  if (loadFailures.has(LOAD_INVOICES)) await loadList();
  if (!loadFailures.has(LOAD_INVOICES)) return findListed(id);
  showToast('Not shared: the invoices could not be loaded');
  return undefined;
}

function buildInvoiceMessage(inv) { return invoiceMessage(inv, bizData); }

// Only a link that opened marks the draft as sent: the draft of `form`, the form the share was
// pressed on, also when another one is shown by the time the link has opened.
async function openShareLink(form, url) {
  const opened = await attempt(() => DB.openUrl(url),
    (err) => showToast('Could not open the link: ' + errorText(err)));
  if (opened !== FAILED) markAsSent(form);
}

async function emailToCustomer(id) {
  const form = byId('invoiceForm');
  const inv = await listedForShare(id);
  if (!inv || !form) return;
  const address = val('fCustEmail', form);
  if (!address) {
    alert('Add a customer email first.');
    return;
  }
  openShareLink(form, mailtoLink(address, inv, bizData));
}

async function whatsappToCustomer(id) {
  const form = byId('invoiceForm');
  const inv = await listedForShare(id);
  if (!inv || !form) return;
  const digits = val('fCustPhone', form).replace(/[^0-9]/g, '');
  if (!digits) {
    alert('Add a customer phone number (with country code, e.g. 12145551234).');
    return;
  }
  openShareLink(form, whatsappLink(digits, inv, bizData));
}

// Marks editor form `form` (the shown one by default) as sent when it is a draft, and saves it.
function markAsSent(form = byId('invoiceForm')) {
  const status = form && field('fStatus', form);
  if (!status || status.value !== 'draft') return;
  status.value = 'sent';
  saveInvoice(form);
}

// ---- printable invoice ----

function printBrandHTML() {
  const b = bizData;
  let html = '<div class="brand-block">';
  if (b.logo) {
    html += '<img class="brand-logo" src="' + esc(b.logo) + '" alt="">';
    if (b.name) html += '<div class="biz-name">' + esc(b.name) + '</div>';
  } else {
    html += '<div class="logo">' + esc(b.name || 'Brindlewick') + '</div>';
  }
  if (b.name) {
    html += '<div class="biz-detail">' +
      (b.email ? esc(b.email) + '<br>' : '') +
      (b.phone ? esc(b.phone) + '<br>' : '') +
      (b.address ? escLines(b.address) : '') + '</div>';
  }
  return html + '</div>';
}

function printMetaHTML(status) {
  const row = (label, value) => '<tr><td>' + label + '</td><td>' + value + '</td></tr>';
  const due = val('fDue');
  const term = val('fTerms');
  const terms = term ? termOf(term)[1] : '';
  return '<div class="invoice-meta"><div class="invoice-heading">INVOICE</div><table>' +
    row('Invoice #', '<strong>' + esc(val('fNum')) + '</strong>') +
    row('Date', esc(val('fDate'))) +
    (due ? row('Due', esc(due)) : '') +
    (terms ? row('Terms', terms) : '') +
    row('Status', '<span class="status-stamp status-' + esc(status) + '">' +
      esc(status.charAt(0).toUpperCase() + status.slice(1)) + '</span>') +
    '</table></div>';
}

function printBillToHTML() {
  const email = val('fCustEmail');
  const phone = val('fCustPhone');
  return '<div class="bill-to"><h3>Bill To</h3><p><strong>' + esc(val('fCustName')) + '</strong><br>' +
    (email ? esc(email) + '<br>' : '') + (phone ? esc(phone) + '<br>' : '') +
    esc(val('fCustAddr')) + '</p></div>';
}

function printItemsHTML(items, cur) {
  const rows = items.filter(isPrintedRow).map((it) => {
    const qty = it.qty === undefined || it.qty === null ? 1 : it.qty;
    return '<tr><td>' + esc(it.description || '') + '</td>' +
      '<td class="num">' + esc(qty) + '</td>' +
      '<td class="num">' + esc(fmt(readPrice(it.price), cur)) + '</td>' +
      '<td class="num">' + esc(fmt(lineAmount(it), cur)) + '</td></tr>';
  }).join('');
  return '<table class="items"><thead><tr><th class="desc">Description</th><th class="num">Qty</th>' +
    '<th class="num">Unit Price</th><th class="num">Total</th></tr></thead><tbody>' + rows + '</tbody></table>';
}

function printTotalsHTML(t, cur) {
  const row = (label, amount, cls) =>
    '<tr' + (cls ? ' class="' + cls + '"' : '') + '><td>' + label + '</td><td>' + esc(amount) + '</td></tr>';
  let html = '<div class="totals-block"><table class="totals-table">' + row('Subtotal', fmt(t.subtotal, cur));
  if (t.discountValue > 0) {
    const label = 'Discount' + (t.discountType === 'percent' ? ' (' + t.discountValue + '%)' : '');
    html += row(label, '-' + fmt(t.discount, cur));
  }
  if (t.taxRate > 0) html += row('Tax (' + t.taxRate + '%)', fmt(t.taxAmount, cur));
  return html + row('Total', fmt(t.total, cur), 'grand') + '</table></div>';
}

function printWarrantyHTML() {
  const cells = [['Serial Number', 'fSerial'], ['Warranty Start', 'fWarStart'], ['Warranty End', 'fWarEnd']]
    .map(([label, id]) => [label, val(id)]);
  if (!cells.some(([, v]) => v)) return '';
  return '<div class="warranty-block"><h3>Warranty Information</h3><div class="warranty-grid">' +
    cells.map(([label, v]) => '<div><span class="w-label">' + label + '</span><span class="w-value">' +
      (v ? esc(v) : '—') + '</span></div>').join('') + '</div></div>';
}

function buildPrintHTML() {
  const cur = val('fCurrency') || bizData.currency || 'USD';
  const status = val('fStatus') || 'draft';
  const items = window._items || [];
  const paidDate = val('fPaidDate');
  const link = val('fPaymentLink');
  const notes = val('fNotes');
  return '<div class="page">' +
    '<div class="header">' + printBrandHTML() + printMetaHTML(status) + '</div>' +
    '<div class="divider"></div>' +
    printBillToHTML() +
    printItemsHTML(items, cur) +
    printTotalsHTML(formTotals(), cur) +
    (status === 'paid' && paidDate ? '<div class="paid-row"><span class="paid-pill">✓ PAID on ' + esc(paidDate) + '</span></div>' : '') +
    (link && status !== 'paid' ? '<div class="pay-online"><div class="pay-online__title">Pay this invoice online</div>' +
      '<div class="pay-online__link">' + esc(link) + '</div></div>' : '') +
    printWarrantyHTML() +
    (notes ? '<div class="notes-block"><h3>Notes</h3><p>' + escLines(notes) + '</p></div>' : '') +
    '<div class="footer-note">Thank you for your business.</div>' +
    '</div>';
}

function printInvoice() {
  if (!byId('fNum')) {
    showToast('Open an invoice first');
    return;
  }
  byId('printArea').innerHTML = buildPrintHTML();
  document.body.classList.add('printing');
  window.print();
  setTimeout(() => document.body.classList.remove('printing'), 500);
}

// ---- CSV export ----

function exportCSV() {
  attempt(() => DB.exportCsv(), 'Export failed').then((path) => {
    if (path !== FAILED) showToast(path ? 'Saved: ' + path : 'Export cancelled');
  });
}

// ---- event wiring ----

// The row of a line-item field or button.
function rowIndex(el) { return el.closest('tr').sectionRowIndex; }

// One listener per region; the tables name what each action calls.
function wireHandlers() {
  // Counted in the capture phase, before the handlers: one that refills the field then
  // starts its memory after this edit.
  for (const type of ['input', 'change']) document.body.addEventListener(type, countEdit, true);
  delegate(document.querySelector('.topbar'), {
    click: {
      reports: showDashboard, catalog: openCatalogModal, export: exportCSV,
      business: openBizModal, new: newInvoice,
    },
  });
  delegate(byId('sidebarBackdrop'), { click: { backdrop: toggleSidebar } });
  delegate(byId('sidebar'), {
    input: { search: filterList },
    click: {
      filter: (el) => setFilter(el.dataset.filter),
      open: (el) => loadInvoice(Number(el.dataset.id)),
      maker: (el, event) => {
        event.preventDefault();
        attempt(() => DB.openUrl(el.href));
      },
    },
  });
  const editRow = (el) => updateRow(rowIndex(el), el.dataset.action, el.value);
  delegate(byId('mainArea'), {
    click: {
      pickCustomer: openCustomerPicker, addRow, removeRow: (el) => removeRow(rowIndex(el)),
      warranty: toggleWarranty, nextRecurring: () => generateNextRecurring(currentId),
      save: () => saveInvoice(), print: printInvoice,
      email: () => emailToCustomer(currentId), whatsapp: () => whatsappToCustomer(currentId),
      duplicate: () => duplicateInvoice(currentId), delete: () => deleteInvoice(currentId),
    },
    input: {
      customerName: (el) => autofillCustomer(el.value), totals: calcTotals,
      description: editRow, qty: editRow, price: editRow,
    },
    change: {
      currency: changeCurrency, status: togglePaidDate, terms: applyTerms, discountType: calcTotals,
      recurring: toggleRecurring, description: (el) => pickCatalog(rowIndex(el), el.value),
    },
  });
  delegate(byId('catalogModal'), {
    click: {
      add: saveCatalogItem, done: closeCatalogModal,
      deleteItem: (el) => deleteCatalogItem(Number(el.dataset.id)),
    },
  });
  delegate(byId('bizModal'), {
    click: { upload: () => byId('logoFile').click(), removeLogo, cancel: closeBizModal, save: saveBiz },
    change: { logo: (el, event) => uploadLogo(event) },
  });

  const list = byId('invoiceList');
  list.addEventListener('scroll', () => drawListWindow(false), { passive: true });
  // Also when the list is shown again after printing hid it, which fires no scroll.
  new ResizeObserver(() => drawListWindow(true)).observe(list);
}

// ---- start-up ----

async function init() {
  await loadBusiness();
  prefillBiz();
  await loadList();
  await loadCustomers();
  await loadCatalog();
}

wireHandlers();
init();
