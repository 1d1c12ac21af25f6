// Looking at and driving windows on a program's X display (app.display).
// Every function takes the display (':N') first.
//
//   xdotool(display, ...args)  runs xdotool there; resolves its stdout.
//   findWindows(display, { name, visibleOnly = true })  ids of windows whose
//       title matches the regular expression `name` (any titled window if omitted).
//       Throws when the search fails, as it does when a window goes during it:
//       call it from a waitFor probe.
//   mainWindow(display, { timeout })  waits for the visible window titled
//       "Brindlewick Invoice" that is not a dialog and resolves its id.
//   windowName(display, id)  the window's title.
//   windowType(display, id)  what the window says it is to window managers:
//       'NORMAL', 'DIALOG', ... (_NET_WM_WINDOW_TYPE without its prefix), or null.
//   geometry(display, id)  { x, y, width, height } as the X server has it.
//   minSize(display, id)  the minimum size the program declared to window
//       managers (WM_NORMAL_HINTS) as { width, height }, or null.
//   resizeWindow(display, id, width, height)  asks for a new size, as a window
//       manager would (the program may answer with a size of its own).
//   closeWindow(display, id)  sends WM_DELETE_WINDOW, as a window manager does
//       when the user clicks the close button.
//   pressKeys(display, ...keys)  xdotool key to the focused window ('ctrl+a', 'Return').
//   typeText(display, text)  types text into the focused window.
//   primarySelection(display)  the text of the PRIMARY selection ('' when no
//       one holds it): a GTK entry puts the text selected in it there.
//   clearPrimary(display)  leaves the PRIMARY selection to no one.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { MAIN_TITLE } from './paths.mjs';
import { run, runOk, waitFor } from './proc.mjs';

const envFor = (display) => ({ ...process.env, DISPLAY: display });
const here = path.dirname(fileURLToPath(import.meta.url));
const WM_DELETE = path.join(here, 'wm_delete.py');
const SELECTION = path.join(here, 'selection.py');
const regexQuote = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export function xdotool(display, ...args) {
  return runOk('xdotool', args, { env: envFor(display), timeout: 15000 });
}

export async function findWindows(display, { name = '.', visibleOnly = true } = {}) {
  const args = ['search', ...(visibleOnly ? ['--onlyvisible'] : []), '--name', name];
  const r = await run('xdotool', args, { env: envFor(display), timeout: 15000 });
  // Exit status 1 without a word is "no window matched".
  if (r.code !== 0 && (r.code !== 1 || r.stderr)) {
    throw new Error(`xdotool ${args.join(' ')} exited ${r.code}: ${r.stderr.trim()}`);
  }
  return r.stdout.split('\n').filter(Boolean).map(Number);
}

export function mainWindow(display, { timeout } = {}) {
  return waitFor(async () => {
    for (const id of await findWindows(display, { name: `^${regexQuote(MAIN_TITLE)}$` })) {
      if ((await windowType(display, id)) !== 'DIALOG') return id;
    }
    return null;
  }, { timeout, what: `a window titled "${MAIN_TITLE}"` });
}

export async function windowName(display, id) {
  return (await xdotool(display, 'getwindowname', String(id))).replace(/\n$/, '');
}

export async function windowType(display, id) {
  const text = await runOk('xprop', ['-id', String(id), '_NET_WM_WINDOW_TYPE'], { env: envFor(display) });
  return text.match(/_NET_WM_WINDOW_TYPE_(\w+)/)?.[1] ?? null;
}

export async function geometry(display, id) {
  const text = await runOk('xwininfo', ['-id', String(id)], { env: envFor(display) });
  const field = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
  };
}

export async function minSize(display, id) {
  const text = await runOk('xprop', ['-id', String(id), 'WM_NORMAL_HINTS'], { env: envFor(display) });
  const m = text.match(/minimum size: (\d+) by (\d+)/);
  return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
}

export function resizeWindow(display, id, width, height) {
  return xdotool(display, 'windowsize', String(id), String(width), String(height));
}

export function closeWindow(display, id) {
  return runOk('python3', [WM_DELETE, String(id)], { env: envFor(display) });
}

export function pressKeys(display, ...keys) {
  return xdotool(display, 'key', '--clearmodifiers', '--delay', '30', ...keys);
}

export function typeText(display, text) {
  return xdotool(display, 'type', '--clearmodifiers', '--delay', '10', '--', text);
}

export function primarySelection(display) {
  return runOk('python3', [SELECTION, 'read'], { env: envFor(display) });
}

export async function clearPrimary(display) {
  await runOk('python3', [SELECTION, 'clear'], { env: envFor(display) });
}
