// A real default handler for mailto:, https:, http: and tel: links, registered
// in a sandbox's XDG folders the way a desktop would (a .desktop entry in
// XDG_DATA_HOME/applications and x-scheme-handler lines in
// XDG_CONFIG_HOME/mimeapps.list), pointing at a small script that appends
// every argument it was handed, byte for byte, to out/opened.log.
//
//   installHandler(sandbox)  done by makeSandbox; nothing to call.
//   openedCalls(sandbox)  every launch so far, oldest first, each the array of
//       arguments the handler received (normally one: the link's text).
//   openedUrls(sandbox)  the first argument of every launch.
//   waitForOpened(sandbox, count = 1, { timeout })  waits until at least `count`
//       launches were recorded and resolves openedUrls. GIO launches the handler
//       asynchronously, so a test waits here before it compares.
//
// Records are "<argc>\0<arg>\0<arg>\0..." so any text survives, newlines included.
import fs from 'node:fs/promises';
import path from 'node:path';
import { waitFor } from './proc.mjs';

export const HANDLED_SCHEMES = ['mailto', 'https', 'http', 'tel'];
const DESKTOP_ID = 'bw-e2e-link-recorder.desktop';

const logPath = (box) => path.join(box.out, 'opened.log');

export async function installHandler(box) {
  const script = path.join(box.out, 'link-recorder.sh');
  const quoted = `'${logPath(box).replaceAll("'", `'\\''`)}'`;
  await fs.writeFile(script, `#!/bin/sh\nprintf '%s\\0' "$#" "$@" >>${quoted}\n`, { mode: 0o755 });
  const apps = path.join(box.dataHome, 'applications');
  await fs.mkdir(apps, { recursive: true });
  const mimes = HANDLED_SCHEMES.map((s) => `x-scheme-handler/${s}`);
  await fs.writeFile(path.join(apps, DESKTOP_ID), [
    '[Desktop Entry]',
    'Type=Application',
    'Name=E2E link recorder',
    `Exec="${script}" %u`,
    `MimeType=${mimes.join(';')};`,
    'NoDisplay=true',
    '',
  ].join('\n'));
  const defaults = mimes.map((m) => `${m}=${DESKTOP_ID}`).join('\n');
  await fs.writeFile(path.join(box.configHome, 'mimeapps.list'),
    `[Default Applications]\n${defaults}\n\n[Added Associations]\n${defaults}\n`);
}

export async function openedCalls(box) {
  let data;
  try {
    data = await fs.readFile(logPath(box), 'utf8');
  } catch (err) {
    if (err.code === 'ENOENT') return [];
    throw err;
  }
  const fields = data.split('\0');
  fields.pop();  // text after the last terminator: empty, or a record still being written
  const calls = [];
  for (let i = 0; i < fields.length;) {
    const argc = Number(fields[i]);
    if (!Number.isInteger(argc) || i + 1 + argc > fields.length) break;
    calls.push(fields.slice(i + 1, i + 1 + argc));
    i += 1 + argc;
  }
  return calls;
}

export async function openedUrls(box) {
  return (await openedCalls(box)).map((args) => args[0]);
}

export async function waitForOpened(box, count = 1, { timeout } = {}) {
  return waitFor(async () => {
    const urls = await openedUrls(box);
    return urls.length >= count ? urls : null;
  }, { timeout, what: `${count} link(s) handed to the recording handler` });
}
