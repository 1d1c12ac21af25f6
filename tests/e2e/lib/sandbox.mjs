// A throw-away set of per-user folders for one program run.
//
//   makeSandbox({ tz, env })  creates a temporary root holding home/, data/
//       (XDG_DATA_HOME), config/ (XDG_CONFIG_HOME), cache/, runtime/
//       (XDG_RUNTIME_DIR, mode 0700) and out/ (what the helpers record), and
//       registers the recording link handler (handler.mjs) in it. Resolves
//       { root, home, dataHome, configHome, cacheHome, runtimeDir, out,
//         appDataDir, dbPath, env, remove() }.
//       `env` is what the program must see: those folders, GSETTINGS_BACKEND=memory,
//       TZ when given, and the extra variables in `env` (a value of null unsets).
//   shellQuote(text)  `text` as one single-quoted sh word.
//   sqlite(box, sql)  runs `sql` on the sandbox's database with the sqlite3
//       shell, as another program would, and returns what it printed, trimmed.
//       It waits up to 10 s for the program's locks to go.
//
// The program's data folder is appDataDir (dataHome/com.brindlewick.invoice) and
// its database dbPath; neither exists until the program creates them.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { installHandler } from './handler.mjs';

export const APP_IDENTIFIER = 'com.brindlewick.invoice';

// The shell's own default is no wait: meeting the program's read lock it fails
// at once with "database is locked". `.timeout` prints nothing.
const SQLITE_BUSY_MS = 10000;

export const sqlite = (box, sql) =>
  execFileSync('sqlite3', ['-cmd', `.timeout ${SQLITE_BUSY_MS}`, box.dbPath],
    { input: sql, encoding: 'utf8' }).trim();

export function shellQuote(text) {
  return `'${String(text).replaceAll("'", `'\\''`)}'`;
}

// Variables from the developer's desktop that would lead the program (or GIO,
// GTK, WebKit) to the real session, its portals or its data.
const UNSET = [
  'DBUS_SESSION_BUS_ADDRESS', 'WAYLAND_DISPLAY', 'GTK_USE_PORTAL', 'SESSION_MANAGER',
  'XDG_DATA_DIRS_OVERRIDE', 'XDG_SESSION_TYPE', 'XDG_CURRENT_DESKTOP', 'XAUTHORITY',
  'WEBKIT_INSPECTOR_HTTP_SERVER',
];

export async function makeSandbox({ tz, env = {} } = {}) {
  const root = await fs.mkdtemp(path.join(os.tmpdir(), 'bw-e2e-'));
  const dir = (name) => path.join(root, name);
  const box = {
    root,
    home: dir('home'),
    dataHome: dir('data'),
    configHome: dir('config'),
    cacheHome: dir('cache'),
    runtimeDir: dir('runtime'),
    out: dir('out'),
  };
  for (const d of [box.home, box.dataHome, box.configHome, box.cacheHome, box.out]) {
    await fs.mkdir(d);
  }
  await fs.mkdir(box.runtimeDir, { mode: 0o700 });
  box.appDataDir = path.join(box.dataHome, APP_IDENTIFIER);
  box.dbPath = path.join(box.appDataDir, 'invoices.db');
  box.env = {
    ...Object.fromEntries(UNSET.map((k) => [k, null])),
    HOME: box.home,
    XDG_DATA_HOME: box.dataHome,
    XDG_CONFIG_HOME: box.configHome,
    XDG_CACHE_HOME: box.cacheHome,
    XDG_RUNTIME_DIR: box.runtimeDir,
    GSETTINGS_BACKEND: 'memory',
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    // Nothing to gain from a shader cache in a folder that lives for one run.
    MESA_SHADER_CACHE_DISABLE: 'true',
    ...(tz ? { TZ: tz } : {}),
    ...env,
  };
  // The program's helper processes may still be writing as they wind down.
  box.remove = () => fs.rm(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  await installHandler(box);
  return box;
}

// `base` with the sandbox's variables applied (null values removed).
export function applyEnv(base, extra) {
  const env = { ...base };
  for (const [k, v] of Object.entries(extra)) {
    if (v === null || v === undefined) delete env[k]; else env[k] = String(v);
  }
  return env;
}

// The sandbox's variables as sh lines: `export K='v'` or `unset K`.
export function envScript(extra) {
  return Object.entries(extra).map(([k, v]) =>
    (v === null || v === undefined ? `unset ${k}` : `export ${k}=${shellQuote(v)}`)).join('\n');
}
