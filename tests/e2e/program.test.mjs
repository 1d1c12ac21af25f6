// The real program end to end: its window, its bridge, what it refuses, how it
// ends. Each test starts the program on fresh temporary folders.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import {
  MAIN_TITLE, call, cancelDialog, closeWindow, geometry, inPage, invoke, mainWindow, minSize,
  openedUrls, resizeWindow, runDirect, saveAs, startInvoke, waitFor, waitForDialog,
  waitForOpened, windowName, withProgram,
} from './lib/index.mjs';

test('the window is titled, 1200 x 800, and cannot be made smaller than 820 x 520', (t) =>
  withProgram(t, {}, async ({ display }) => {
    const id = await mainWindow(display);
    assert.equal(await windowName(display, id), MAIN_TITLE);
    const start = await geometry(display, id);
    assert.deepEqual([start.width, start.height], [1200, 800]);
    assert.deepEqual(await minSize(display, id), { width: 820, height: 520 });

    const sizeBecomes = (width, height) => waitFor(async () => {
      const g = await geometry(display, id);
      return g.width === width && g.height === height;
    }, { what: `the window to be ${width} x ${height}` });
    await resizeWindow(display, id, 400, 300);
    await sizeBecomes(820, 520);
    await resizeWindow(display, id, 900, 600);
    await sizeBecomes(900, 600);
  }));

test('the bridge is in place before the page runs and reaches the service', (t) =>
  withProgram(t, {}, async ({ browser, sandbox }) => {
    const seen = await inPage(browser, () => ({
      invoke: typeof window.__BRIDGE__?.core?.invoke,
      opener: typeof window.__BRIDGE__?.opener,
      // db.js defines DB only when it found the bridge as it ran.
      db: typeof window.DB,
    }));
    assert.deepEqual(seen, { invoke: 'function', opener: 'object', db: 'object' });

    assert.deepEqual(await call(browser, 'list_invoices'), []);
    // A detached invoke works as well: db.js keeps it that way.
    const detached = await inPage(browser, () => {
      const { invoke: bare } = window.__BRIDGE__.core;
      return bare('list_invoices', {});
    });
    assert.deepEqual(detached, []);

    const head = await fs.readFile(sandbox.dbPath).then((b) => b.subarray(0, 16).toString('latin1'));
    assert.equal(head, 'SQLite format 3\0', `${sandbox.dbPath} is a SQLite database`);
  }));

test('calls are tested against the window permissions', (t) =>
  withProgram(t, {}, async ({ browser }) => {
    const cases = [
      ['plugin:window|title', {}, { ok: true, value: MAIN_TITLE }],
      ['plugin:app|version', {}, { ok: true, value: '0.1.0' }],
      ['plugin:app|identifier', {}, { ok: true, value: 'com.brindlewick.invoice' }],
      ['plugin:window|close', {}, { ok: false, error: 'Command plugin:window|close not allowed by ACL' }],
      ['plugin:Window|title', {}, { ok: false, error: 'Command plugin:Window|title not allowed by ACL' }],
      ['plugin:opener|open_path', { path: '/etc' }, { ok: false, error: 'Command plugin:opener|open_path not allowed by ACL' }],
      ['plugin:tray|new', {}, { ok: false, error: 'Command plugin:tray|new not found' }],
      ['no_such_command', {}, { ok: false, error: 'Command no_such_command not found' }],
    ];
    for (const [command, args, expected] of cases) {
      assert.deepEqual(await invoke(browser, command, args), expected, command);
    }
  }));

test('links reach the system handler exactly as handed over', (t) =>
  withProgram(t, {}, async ({ browser, sandbox }) => {
    const mail = 'mailto:ana@example.com?subject=Invoice%20INV-0001&body=Dear%20Ana%2C%0A%0AThanks';
    assert.deepEqual(await invoke(browser, 'open_url', { url: mail }), { ok: true, value: null });
    assert.deepEqual(await waitForOpened(sandbox, 1), [mail]);

    const web = 'https://example.com/a/b/c?x=1#top';
    assert.deepEqual(await inPage(browser, (url) => window.__BRIDGE__.opener.openUrl(url), web), null);
    assert.deepEqual(await waitForOpened(sandbox, 2), [mail, web]);

    const refused = await inPage(browser, () => window.__BRIDGE__.opener.openUrl('file:///etc/passwd'));
    assert.deepEqual(refused, { rejected: 'Not allowed to open url file:///etc/passwd' });
    // A launch of the refused link would come before that of a later one.
    const later = 'https://example.com/after';
    assert.deepEqual(await inPage(browser, (url) => window.__BRIDGE__.opener.openUrl(url), later), null);
    assert.deepEqual(await waitForOpened(sandbox, 3), [mail, web, later]);
    assert.deepEqual(await openedUrls(sandbox), [mail, web, later]);
  }));

test('a call with a wrong command key is refused and runs nothing', (t) =>
  withProgram(t, {}, async ({ browser }) => {
    // Posts straight to the host's message handler, the way a script that
    // does not hold the key would, with a call that would store a customer.
    const post = (key) => inPage(browser, (k) => {
      const message = { cmd: 'save_customer', args: JSON.stringify({ customer: { name: 'Mallory' } }) };
      if (k !== undefined) message.key = k;
      return window.webkit.messageHandlers.bw_invoke.postMessage(JSON.stringify(message));
    }, key);
    for (const key of [undefined, '', '0'.repeat(64), 'f'.repeat(64), 'x'.repeat(65)]) {
      const reply = await post(key);
      assert.ok(typeof reply !== 'string' || !reply.endsWith('o'),
        `key ${JSON.stringify(key)} was accepted: ${JSON.stringify(reply)}`);
    }
    assert.deepEqual(await call(browser, 'list_customers'), []);
    // The same call through the bridge does store the customer.
    await call(browser, 'save_customer', { customer: { name: 'Mallory' } });
    assert.deepEqual((await call(browser, 'list_customers')).map((c) => c.name), ['Mallory']);
  }));

test('the save dialog proposes the dated name, adds .csv and can be cancelled', (t) =>
  withProgram(t, { faketime: '2024-03-01 12:00:00', tz: 'UTC' }, async ({ browser, display, sandbox }) => {
    await call(browser, 'save_invoice', { invoice: { invoice_number: 'INV-0001', customer_name: 'Ana' } });
    const exportWith = async (drive) => {
      const exporting = await startInvoke(browser, 'export_csv');
      await drive();
      return exporting.settled();
    };

    const proposed = await exportWith(() => saveAs(display, null));
    assert.ok(proposed.ok, JSON.stringify(proposed));
    assert.equal(path.basename(proposed.value), 'invoices_2024-03-01.csv');
    assert.match(await fs.readFile(proposed.value, 'utf8'), /INV-0001/);

    const typed = path.join(sandbox.out, 'books');
    assert.deepEqual(await exportWith(() => saveAs(display, typed)), { ok: true, value: `${typed}.csv` });
    assert.match(await fs.readFile(`${typed}.csv`, 'utf8'), /INV-0001/);

    // The database is free while the dialog is open; cancelling writes nothing.
    const cancelled = await exportWith(async () => {
      await waitForDialog(display);
      assert.equal((await call(browser, 'list_invoices')).length, 1);
      await cancelDialog(display);
    });
    assert.deepEqual(cancelled, { ok: true, value: null });
    assert.deepEqual((await fs.readdir(sandbox.out)).filter((f) => f.startsWith('books')), ['books.csv']);
  }));

// Serves a page that, if it were ever shown, would try the bridge and tell
// this server and the program's page about it.
async function foreignServer() {
  const requests = [];
  const page = `<!doctype html><script>
    var found = { bridge: typeof window.__BRIDGE__, handler: typeof (window.webkit && window.webkit.messageHandlers.bw_invoke) };
    try { parent.postMessage({ foreign: found }, '*'); } catch (e) {}
    fetch('/report?' + encodeURIComponent(JSON.stringify(found)));
  </script>`;
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(page);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/page.html`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

test('pages of another origin are refused and never reach the bridge', (t) =>
  withProgram(t, {}, async ({ browser, origin }) => {
    const foreign = await foreignServer();
    t.after(foreign.close);
    await inPage(browser, () => {
      window.foreignMessages = [];
      window.addEventListener('message', (e) => window.foreignMessages.push(e.data));
    });
    const frameSources = [
      foreign.url,
      `data:text/html,<script>parent.postMessage({foreign:'data frame ran'},'*')</script>`,
    ];
    for (const src of frameSources) {
      await inPage(browser, (s) => {
        const frame = document.createElement('iframe');
        frame.src = s;
        document.body.append(frame);
      }, src);
    }
    await inPage(browser, (url) => { window.location.href = url; }, foreign.url);
    // The host decides on each navigation as it is asked, in order: once a frame of the
    // program's own, asked for after those, has loaded, they have been refused.
    await inPage(browser, () => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.onload = () => resolve();
      frame.src = 'styles.css';
      document.body.append(frame);
    }));

    assert.ok((await browser.getUrl()).startsWith(`${origin}/`), 'the window still shows the program');
    assert.deepEqual(foreign.requests, [], 'the foreign server was never asked');
    assert.deepEqual(await inPage(browser, () => window.foreignMessages), []);
    assert.deepEqual(await call(browser, 'list_invoices'), []);
  }));

test('closing the window ends the program with exit code 0', (t) =>
  withProgram(t, { expectExit: null }, async (app) => {
    await closeWindow(app.display, await mainWindow(app.display));
    const { code } = await app.waitForExit();
    assert.equal(code, 0);
  }));

test('a failing start-up hook says why, and ends the program with exit code 101 once told', async () => {
  const setupFailure = 'Failed to setup app: error encountered during setup hook: ';
  const cases = [
    {
      what: 'the data folder is a file',
      plant: (box) => fs.writeFile(box.appDataDir, 'keep me'),
      file: (box) => box.appDataDir,
      cause: /^(File exists|Not a directory)$/m,
    },
    {
      what: 'the data home is a file',
      plant: async (box) => { await fs.rm(box.dataHome, { recursive: true }); await fs.writeFile(box.dataHome, 'keep me'); },
      file: (box) => box.dataHome,
      cause: /^Not a directory$/m,
    },
    {
      what: 'the database is not a database',
      plant: async (box) => { await fs.mkdir(box.appDataDir); await fs.writeFile(box.dbPath, 'keep me, I am not SQLite'); },
      file: (box) => box.dbPath,
      cause: /^file is not a database$/m,
    },
  ];
  await Promise.all(cases.map(async ({ what, plant, file, cause }) => {
    let before;
    const r = await runDirect({
      keepSandbox: true,
      prepare: async (box) => { await plant(box); before = await fs.readFile(file(box)); },
      whileRunning: (display) => cancelDialog(display, { name: `^${MAIN_TITLE}$` }),
    });
    try {
      assert.equal(r.code, 101, `${what}: exit code (stderr: ${r.stderr})`);
      const line = r.stderr.split('\n').find((l) => l.startsWith(setupFailure));
      assert.ok(line, `${what}: stderr was ${JSON.stringify(r.stderr)}`);
      assert.match(line.slice(setupFailure.length), cause, what);
      assert.deepEqual(await fs.readFile(file(r.sandbox)), before, `${what}: the planted file is untouched`);
    } finally {
      await r.sandbox.remove();
    }
  }));
});

test('what was stored is there after a restart', async (t) => {
  let sandbox;
  await withProgram(t, { keepSandbox: true }, async (app) => {
    ({ sandbox } = app);
    await call(app.browser, 'save_customer', { customer: { name: 'Ana' } });
  });
  try {
    await withProgram(t, { sandbox }, async ({ browser }) => {
      assert.deepEqual((await call(browser, 'list_customers')).map((c) => c.name), ['Ana']);
    });
  } finally {
    await sandbox.remove();
  }
});

test("the data folder the program makes is its owner's alone and holds only the books", (t) =>
  withProgram(t, {}, async ({ browser, sandbox }) => {
    await call(browser, 'list_invoices');
    assert.equal((await fs.stat(sandbox.appDataDir)).mode & 0o777, 0o700);
    // The engine's site data lives in a folder of its own, not beside the books.
    const kept = (await fs.readdir(sandbox.appDataDir)).filter((name) => !name.startsWith('invoices.db'));
    assert.deepEqual(kept, []);
  }));

test('command-line arguments leave start-up unchanged', (t) =>
  withProgram(t, { args: ['--help', path.join('/', 'nonexistent', 'invoices.db')] }, async ({ browser, sandbox }) => {
    assert.deepEqual(await call(browser, 'list_invoices'), []);
    await fs.access(sandbox.dbPath);
  }));
