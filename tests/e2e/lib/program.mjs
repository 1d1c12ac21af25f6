// Starting the real program for a test, under WebKitWebDriver or on its own.
//
//   startProgram(options)  starts a private X server, WebKitWebDriver on a free
//       port and, through a WebDriver session, the program; resolves an App once
//       the start page has loaded.
//   withProgram(t, options, fn)  startProgram, then fn(app), then app.close().
//       On failure it saves a screenshot (build/e2e-shots/<test>-failure.png) and
//       adds the program's standard error to the error. By default it also
//       fails the test unless the program ended with exit code 0
//       (options.expectExit: a number, or null for "don't care").
//   runDirect(options)  runs the program without WebDriver on a private X
//       server until it ends (options.timeout, default 30 s; killed after) and
//       resolves { code, signal, stdout, stderr, sandbox }; the sandbox is
//       removed unless options.sandbox was passed in. options.whileRunning,
//       async (display) => {}, drives the program meanwhile (a dialog that
//       it waits on).
//   EXIT_TIMEOUT  how long a program that was told to end is given to do so.
//
// options (all optional):
//   tz          TZ for the program, e.g. 'Pacific/Auckland'
//   env         extra variables for the program ({ NAME: 'value', OTHER: null } unsets)
//   faketime    'YYYY-MM-DD hh:mm:ss': the program's wall clock starts there and
//               runs on (libfaketime; monotonic clocks stay real so timers work)
//   prefix      a command line to run the program under, e.g. ['strace', '-f']
//   args        arguments for the program
//   sandbox     a sandbox from makeSandbox() (or app.sandbox of an earlier run,
//               with keepSandbox) to start on existing data; never removed here
//   prepare     async (sandbox) => {}, run before the program starts
//   keepSandbox leave the sandbox in place after close (also BW_E2E_KEEP=1)
//   binary      the program (default PROGRAM from paths.mjs)
//
// App:
//   browser     the webdriverio browser; its one window is the program's view
//   sandbox     the folders of makeSandbox(); sandbox.dbPath is the database
//   display     the private X display (':N'); pass it to x11.mjs and dialog.mjs
//   origin      the start page's origin, e.g. 'scheme://localhost'
//   pid()       the program's process id (null before it started)
//   exitStatus()  null while the program runs, else { code, stderr }
//   waitForExit({ timeout = EXIT_TIMEOUT })  resolves { code, stderr } once the
//               program ended
//   stderr()    what the program wrote to standard error so far
//   screenshot(name)  the whole X screen (dialogs included) as
//               build/e2e-shots/<name>.png; resolves the file's path
//               (the folder exists once a program has started, also for
//               browser.saveScreenshot)
//   close({ expectExit })  ends the WebDriver session (the host then closes its
//               window), waits EXIT_TIMEOUT for the program to end (then kills it),
//               stops WebKitWebDriver and the X server, removes the sandbox and
//               resolves { code, stderr }. Throws when expectExit is a number
//               and the exit code differs. Safe to call twice.
import fs from 'node:fs/promises';
import path from 'node:path';
import { remote } from 'webdriverio';
import { startDisplay } from './display.mjs';
import { PROGRAM, SHOTS_DIR } from './paths.mjs';
import {
  WAIT_TIMEOUT, freePort, killPid, pidAlive, run, spawnTracked, stopChild, waitFor, withTimeout,
} from './proc.mjs';
import { applyEnv, envScript, makeSandbox, shellQuote } from './sandbox.mjs';
import { screenshot } from './shots.mjs';

const KEEP = process.env.BW_E2E_KEEP === '1';

// The web engine's processes wind down before the program ends, slower than a
// wait's default on a loaded machine.
export const EXIT_TIMEOUT = 15000;

function programCommand(options) {
  const prefix = [...(options.prefix ?? [])];
  const env = { ...(options.env ?? {}) };
  if (options.faketime) {
    prefix.unshift('faketime', '-f', `@${options.faketime}`);
    env.DONT_FAKE_MONOTONIC = '1';
    env.FAKETIME_DONT_FAKE_MONOTONIC = '1';
  }
  return { argv: [...prefix, options.binary ?? PROGRAM, ...(options.args ?? [])], env };
}

async function sandboxFor(options, extraEnv) {
  if (options.sandbox) {
    const tz = options.tz ? { TZ: options.tz } : {};
    return { box: options.sandbox, owned: false, env: { ...options.sandbox.env, ...tz, ...extraEnv } };
  }
  const box = await makeSandbox({ tz: options.tz, env: extraEnv });
  return { box, owned: true, env: box.env };
}

// The binary WebKitWebDriver starts: sets the sandbox's environment, runs the
// program with what WebKitWebDriver passes, records pid, stderr and exit code.
async function writeLauncher(box, env, argv) {
  const out = (name) => shellQuote(path.join(box.out, name));
  const file = path.join(box.out, 'launch.sh');
  await fs.writeFile(file, `#!/bin/sh
cd ${shellQuote(box.home)} || exit 125
${envScript(env)}
${argv.map(shellQuote).join(' ')} "$@" >${out('program.stdout')} 2>${out('program.stderr')} &
child=$!
echo "$child" >${out('program.pid')}
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child"; rc=$?
  kill -0 "$child" 2>/dev/null || break
done
echo "$rc" >${out('exit-code.tmp')} && mv ${out('exit-code.tmp')} ${out('exit-code')}
exit "$rc"
`, { mode: 0o755 });
  return file;
}

const readText = (file) => fs.readFile(file, 'utf8').catch(() => '');

async function startDriver(env, logFile) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const log = await fs.open(logFile, 'a');
    const driver = spawnTracked('WebKitWebDriver', [`--port=${port}`], {
      env, stdio: ['ignore', log.fd, log.fd],
    });
    await log.close();
    const up = await waitFor(async () => {
      if (driver.exitCode !== null) return 'ended';
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      return res.ok ? 'up' : null;
    }, { what: 'WebKitWebDriver to listen' }).catch(() => 'timeout');
    if (up === 'up') return { driver, port };
    await stopChild(driver, 500);
    if (attempt === 3) {
      throw new Error(`WebKitWebDriver did not start (${up}): ${(await readText(logFile)).trim()}`);
    }
  }
}

function originOf(url) {
  const u = new URL(url);
  return `${u.protocol}//${u.host}`;
}

export async function startProgram(options = {}) {
  const { argv, env: extraEnv } = programCommand(options);
  const { box, owned, env } = await sandboxFor(options, extraEnv);
  if (options.prepare) await options.prepare(box);
  const out = (name) => path.join(box.out, name);
  const keep = KEEP || options.keepSandbox || !owned;
  // What an earlier run on this sandbox recorded.
  await Promise.all(['exit-code', 'program.pid', 'program.stderr', 'program.stdout']
    .map((name) => fs.rm(out(name), { force: true })));
  let display;
  let driver;
  let browser;

  const programPid = async () => {
    const text = (await readText(out('program.pid'))).trim();
    return text ? Number(text) : null;
  };
  const exitStatus = async () => {
    const text = (await readText(out('exit-code'))).trim();
    return text === '' ? null : { code: Number(text), stderr: await readText(out('program.stderr')) };
  };
  const teardown = async () => {
    const pid = await programPid();
    if (pid && !(await exitStatus()) && pidAlive(pid)) killPid(pid, 'SIGKILL');
    await stopChild(driver, 2000);
    await display?.stop();
  };

  try {
    await fs.mkdir(SHOTS_DIR, { recursive: true });
    display = await startDisplay();
    const launcher = await writeLauncher(box, { ...env, DISPLAY: display.display }, argv);
    const driverEnv = applyEnv(process.env, { ...env, DISPLAY: display.display });
    const started = await startDriver(driverEnv, out('webdriver.log'));
    driver = started.driver;
    // Creating the session starts the program and its web engine.
    browser = await withTimeout(remote({
      hostname: '127.0.0.1',
      port: started.port,
      path: '/',
      logLevel: 'error',
      // Element waits as long as the suite's other waits.
      waitforTimeout: WAIT_TIMEOUT,
      connectionRetryTimeout: 30000,
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary: launcher, args: [] },
        'wdio:enforceWebDriverClassic': true,
      },
    }), 40000, 'creating the WebDriver session');
    let seen = 'nothing';
    // The web engine's first start on a cold machine (its processes, shaders, fonts)
    // takes longer than a wait's default.
    await waitFor(async () => {
      const url = await browser.getUrl();
      const state = await browser.execute(() => document.readyState);
      seen = `${url} ${state}`;
      return url && !url.startsWith('about:') && state === 'complete';
    }, { timeout: 15000, what: 'the start page to load' }).catch((err) => {
      err.message += ` (last seen: ${seen})`;
      throw err;
    });
  } catch (err) {
    await teardown();
    const stderr = (await readText(out('program.stderr'))).trim();
    const drv = (await readText(out('webdriver.log'))).trim();
    err.message += `\n--- program stderr ---\n${stderr.slice(-4000)}\n--- WebKitWebDriver ---\n${drv.slice(-2000)}`;
    if (!keep) await box.remove();
    throw err;
  }

  const app = {
    browser,
    sandbox: box,
    display: display.display,
    env: { ...env, DISPLAY: display.display },
    origin: originOf(await browser.getUrl()),
    pid: programPid,
    exitStatus,
    stderr: () => readText(out('program.stderr')),
    screenshot: (name) => screenshot(display.display, name),
    waitForExit: ({ timeout = EXIT_TIMEOUT } = {}) =>
      waitFor(exitStatus, { timeout, what: 'the program to end' }),
  };
  let closing;
  app.close = ({ expectExit = 0 } = {}) => {
    closing ??= (async () => {
      if (!(await exitStatus())) {
        await withTimeout(browser.deleteSession(), 15000, 'ending the WebDriver session')
          .catch(() => {});
      }
      const status = await app.waitForExit().catch(() => null);
      await teardown();
      const result = status ?? { code: null, stderr: await app.stderr() };
      if (!keep) await box.remove();
      return result;
    })();
    return closing.then((result) => {
      if (typeof expectExit === 'number' && result.code !== expectExit) {
        const how = result.code === null ? 'did not end by itself and was killed' : `ended with exit code ${result.code}`;
        throw new Error(`the program ${how}, expected ${expectExit}\n--- program stderr ---\n${result.stderr.slice(-4000)}`);
      }
      return result;
    });
  };
  return app;
}

const slug = (text) => text.replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^-|-$/g, '').slice(0, 80);

export async function withProgram(t, options, fn) {
  const app = await startProgram(options);
  let failure;
  try {
    await fn(app);
  } catch (err) {
    failure = err;
    await app.screenshot(`${slug(t.fullName ?? t.name)}-failure`).catch(() => {});
  }
  let result;
  try {
    result = await app.close({ expectExit: failure ? null : (options.expectExit === undefined ? 0 : options.expectExit) });
  } catch (err) {
    failure ??= err;
  }
  if (failure) {
    if (result && failure instanceof Error && !failure.message.includes('--- program stderr ---')) {
      failure.message += `\n--- program stderr ---\n${result.stderr.slice(-4000)}`;
    }
    throw failure;
  }
  return result;
}

export async function runDirect(options = {}) {
  const { argv, env: extraEnv } = programCommand(options);
  const { box, owned, env } = await sandboxFor(options, extraEnv);
  if (options.prepare) await options.prepare(box);
  const display = await startDisplay();
  try {
    const [r] = await Promise.all([
      run(argv[0], argv.slice(1), {
        env: applyEnv(process.env, { ...env, DISPLAY: display.display }),
        timeout: options.timeout ?? 30000,
        cwd: box.home,
      }),
      options.whileRunning?.(display.display),
    ]);
    return { ...r, sandbox: box };
  } finally {
    await display.stop();
    if (owned && !KEEP && !options.keepSandbox) await box.remove();
  }
}

