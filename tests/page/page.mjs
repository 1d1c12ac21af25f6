// Loads src/app.js into a fresh node:vm context with a stand-in document and
// bridge, so the page's pure rules can be called without a window. The
// stand-ins only absorb what the script does at load (wiring handlers, a start-up
// that finds no data); nothing here checks the DOM.
import fs from 'node:fs';
import vm from 'node:vm';

const APP = new URL('../../src/app.js', import.meta.url);

function standInElement() {
  return {
    value: '', textContent: '', innerHTML: '', hidden: false, style: {}, dataset: {}, rows: [],
    classList: { add() {}, remove() {}, toggle() { return false; }, contains() { return false; } },
    addEventListener() {}, appendChild() {}, focus() {},
    querySelector() { return null; }, querySelectorAll() { return []; },
  };
}

// The context of a freshly loaded page; its global functions are properties of it.
// Objects made inside it have the context's prototypes: compare them with plain().
export function loadPage() {
  const elements = new Map();
  const element = (id) => {
    if (!elements.has(id)) elements.set(id, standInElement());
    return elements.get(id);
  };
  const document = {
    body: standInElement(),
    getElementById: element,
    querySelector: element,
    querySelectorAll: () => [],
    createElement: standInElement,
  };
  const context = {
    document,
    console: { log() {}, error() {} },
    setTimeout, clearTimeout,
    ResizeObserver: class { observe() {} },
    // Every command answers null: the page then starts empty.
    DB: new Proxy({}, { get: () => async () => null }),
    alert() {}, confirm: () => false, prompt: () => null,
    innerWidth: 1280,
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(APP, 'utf8'), context, { filename: 'app.js' });
  return context;
}

// A value made in the page's context as a plain value of this one.
export function plain(value) {
  return JSON.parse(JSON.stringify(value));
}
