// Layout details measured in the real program: the catalogue's name field
// is twice the price field, the editor's discount and tax fields show their
// whole values at their set widths, and the business dialog's currency
// select shows every whole label in its half of the row.
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';
import { SHOTS_DIR, inPage, withProgram } from './lib/index.mjs';

// The page as drawn, for a look by eye: build/e2e-shots/layout-<name>.png.
const shot = (browser, name) => browser.saveScreenshot(path.join(SHOTS_DIR, `layout-${name}.png`));

// One program run for the three, to keep the suite light.
test('catalogue, editor totals and business dialog show their fields whole', (t) =>
  withProgram(t, {}, async ({ browser }) => {
    await catalogueNameIsTwiceThePrice(browser);
    await discountAndTaxShowWholeValues(browser);
    await currencyLabelsShowWhole(browser);
  }));

async function catalogueNameIsTwiceThePrice(browser) {
  const [name, price] = await inPage(browser, () => {
    openCatalogModal();
    return ['catName', 'catPrice'].map((id) => document.getElementById(id).getBoundingClientRect().width);
  });
  await shot(browser, 'catalogue');
  assert.ok(price > 50, `price field ${price} px`);
  assert.ok(Math.abs(name - 2 * price) < 0.5, `name ${name} px, price ${price} px`);
  await inPage(browser, () => closeCatalogModal());
}

// Each at its set width, 80 px for the discount and 70 px for the tax.
async function discountAndTaxShowWholeValues(browser) {
  const values = [['fDiscVal', '7.25'], ['fDiscVal', '12.5'], ['fDiscVal', '1000.25'], ['fDiscVal', '9999.99'],
    ['fTax', '7.25'], ['fTax', '99.75'], ['fTax', '100']];
  const shown = await inPage(browser, (cases) => {
    newInvoice();
    return cases.map(([id, value]) => {
      const el = document.getElementById(id);
      el.value = value;
      return { id, value, width: el.getBoundingClientRect().width, scroll: el.scrollWidth, client: el.clientWidth };
    });
  }, values);
  await inPage(browser, () => {
    document.getElementById('fDiscVal').value = '1000.25';
    document.getElementById('fTax').value = '7.25';
    document.getElementById('fTax').scrollIntoView();
  });
  await shot(browser, 'editor-totals');
  for (const s of shown) {
    assert.equal(s.width, s.id === 'fDiscVal' ? 80 : 70, `${s.id} width`);
    assert.ok(s.scroll <= s.client, `${s.id} cuts "${s.value}": ${s.scroll} px of text in ${s.client} px`);
  }
}

// Every currency label fits its half of the row.
async function currencyLabelsShowWhole(browser) {
  const m = await inPage(browser, () => {
    openBizModal();
    const select = document.getElementById('bizCurrency');
    const style = getComputedStyle(select);
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = style.font;
    select.value = 'XAF';
    return {
      room: select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      labels: [...select.options].map((o) => ({ text: o.text, width: ctx.measureText(o.text).width })),
      select: select.getBoundingClientRect().width,
      prefix: document.getElementById('bizPrefix').getBoundingClientRect().width,
      panel: document.querySelector('#bizModal .modal').getBoundingClientRect().width,
      window: window.innerWidth,
    };
  });
  await shot(browser, 'business-currency');
  assert.equal(m.labels.length, 16);
  for (const label of m.labels) {
    assert.ok(label.width <= m.room, `"${label.text}" needs ${label.width} px, the select shows ${m.room} px`);
  }
  assert.ok(Math.abs(m.select - m.prefix) < 0.5, `columns ${m.select} and ${m.prefix} px`);
  assert.ok(m.panel <= m.window * 0.95, `panel ${m.panel} px in a ${m.window} px window`);
}
