// Revealing a file in its folder from the page, with no file manager on the
// session bus: the host falls back to the folder's default handler, and only
// ever launches a folder. The recording handler of the sandbox is made the
// default for folders, text files and scripts, so any launch is seen.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { inPage, openedUrls, waitForOpened, withProgram } from './lib/index.mjs';

const TYPES = ['inode/directory', 'text/plain', 'application/x-shellscript'];

// Adds TYPES to the recorder's entry and makes it their default.
async function recordFileLaunches(box) {
  const apps = path.join(box.dataHome, 'applications');
  const entry = (await fs.readdir(apps)).find((name) => name.endsWith('.desktop'));
  const desktop = path.join(apps, entry);
  const text = await fs.readFile(desktop, 'utf8');
  await fs.writeFile(desktop, text.replace(/^MimeType=/m, `MimeType=${TYPES.join(';')};`));
  const list = path.join(box.configHome, 'mimeapps.list');
  const lines = TYPES.map((type) => `${type}=${entry}`).join('\n');
  const defaults = await fs.readFile(list, 'utf8');
  await fs.writeFile(list, defaults.replaceAll(/^(\[[^\]]+\])$/gm, `$1\n${lines}`));
  await fs.mkdir(path.join(box.home, 'docs'));
  await fs.writeFile(path.join(box.home, 'docs', 'notes.txt'), 'text\n');
  await fs.writeFile(path.join(box.home, 'docs', 'run.sh'), '#!/bin/sh\n', { mode: 0o755 });
}

test('reveal opens the folder of a file and refuses anything but a folder', (t) =>
  withProgram(t, { prepare: recordFileLaunches }, async ({ browser, sandbox }) => {
    const docs = path.join(sandbox.home, 'docs');
    const reveal = (paths) => inPage(browser, (p) => window.__BRIDGE__.opener.revealItemInDir(p), paths);

    assert.equal(await reveal(path.join(docs, 'notes.txt')), null);
    assert.deepEqual(await waitForOpened(sandbox, 1), [docs]);

    const refusals = [
      [path.join(docs, 'notes.txt', 'x'), path.join(docs, 'notes.txt')],
      [[path.join(docs, 'run.sh', 'x'), path.join(docs, 'notes.txt')], path.join(docs, 'run.sh')],
      [path.join(docs, 'missing', 'x'), path.join(docs, 'missing')],
    ];
    for (const [paths, folder] of refusals) {
      assert.deepEqual(await reveal(paths),
        { rejected: `Not allowed to open path ${folder}: not an existing folder` }, String(paths));
    }
    // A launch for a refused path would come before that of a later, allowed one.
    assert.equal(await reveal(path.join(docs, 'notes.txt')), null);
    assert.deepEqual(await waitForOpened(sandbox, 2), [docs, docs]);
    assert.deepEqual(await openedUrls(sandbox), [docs, docs]);
  }));
