// Calling the program's bridge from the page, as the page's own scripts do.
//
//   invoke(browser, command, args)  calls __BRIDGE__.core.invoke(command, args)
//       in the page and waits for its promise. Resolves { ok: true, value } or
//       { ok: false, error } (the rejection value: a text for every refusal and
//       command error; an Error becomes { name, message }). `args` left out
//       sends no second argument.
//   call(browser, command, args)  the value, or throws "<command> failed: <error>".
//   startInvoke(browser, command, args)  starts the call in the page and returns
//       at once with { settled({ timeout }) }, which waits for the call's answer
//       ({ ok, value } or { ok, error } as invoke). For a call that opens a
//       dialog: no WebDriver request stays pending while the dialog is driven,
//       so the test may use the page meanwhile.
//   inPage(browser, fn, ...args)  browser.execute(fn, ...args) for a function
//       that may return a promise: it is awaited in the page, and a rejection
//       comes back as { rejected: <value> } instead of a WebDriver error.
//       Any page function that returns a promise goes through here: WebDriver
//       takes a promise rejected with a text for a result and fails with
//       "Could not parse script result".
//   bridgeSettled(browser)  resolves once the host has answered every command
//       the page sent before, and the page has taken those answers (but for
//       answers of over 2 MB, which the bridge parses over several tasks): the
//       host answers commands one at a time, in the order they come.
//   recordCalls(browser, methods)  from now on records every call of the named
//       DB methods (the page's data access) with its arguments and answer; a
//       second call starts the record afresh, for the methods it names.
//   recordedCalls(browser)  those calls, oldest first, as { method, args,
//       answered, ok }.
//   answeredCalls(browser, method, count = 1)  waits until `count` calls of
//       `method` were answered and resolves recordedCalls.
//   holdAnswers(browser, method, count = 1)  holds back the answers of the next
//       `count` calls of DB[method] until releaseAnswer for each: the calls
//       themselves reach the host at once, and later calls pass. In the page,
//       window.__hold.calls counts every call of the method from then on and
//       window.__hold.releases has one entry per held call made so far.
//   releaseAnswer(browser, i = 0)  once the `i`-th held call has been made, lets
//       its answer through.
//   whileRefusing(browser, method, error, act)  resolves act() run while every
//       call of DB[method] is refused with `error` (a JSON value, as the host
//       refuses with a text); the method is put back afterwards.
//
// The page functions run in the page: they see only their arguments (JSON
// values), never this module's variables.
import { waitFor } from './proc.mjs';

export function inPage(browser, fn, ...args) {
  return browser.execute(
    (source, argv) => {
      const describe = (e) => (e instanceof Error ? { name: e.name, message: e.message } : e);
      // eslint-disable-next-line no-new-func
      const f = new Function(`return (${source})`)();
      return Promise.resolve()
        .then(() => f(...argv))
        .then((value) => ({ value }), (e) => ({ rejected: describe(e) }));
    },
    fn.toString(), args,
  ).then((r) => (r && 'rejected' in r ? r : r?.value));
}

export async function invoke(browser, command, args) {
  const withArgs = args !== undefined;
  return browser.execute((cmd, argv, hasArgs) => {
    const describe = (e) => (e instanceof Error ? { name: e.name, message: e.message } : e);
    const call = hasArgs ? window.__BRIDGE__.core.invoke(cmd, argv) : window.__BRIDGE__.core.invoke(cmd);
    // No "error" key in what comes back: WebDriver clients read that as a
    // failure of the script itself.
    return Promise.resolve(call).then(
      (value) => ({ ok: true, value: value === undefined ? null : value }),
      (error) => ({ ok: false, rejected: describe(error) }));
  }, command, withArgs ? args : null, withArgs)
    .then((r) => (r.ok ? r : { ok: false, error: r.rejected }));
}

export async function call(browser, command, args) {
  const r = await invoke(browser, command, args);
  if (!r.ok) throw new Error(`${command} failed: ${JSON.stringify(r.error)}`);
  return r.value;
}

export async function startInvoke(browser, command, args) {
  const withArgs = args !== undefined;
  const slot = await browser.execute((cmd, argv, hasArgs) => {
    const describe = (e) => (e instanceof Error ? { name: e.name, message: e.message } : e);
    const calls = (window.__e2eCalls ??= []);
    const entry = { done: false };
    calls.push(entry);
    const call = hasArgs ? window.__BRIDGE__.core.invoke(cmd, argv) : window.__BRIDGE__.core.invoke(cmd);
    Promise.resolve(call).then(
      (value) => Object.assign(entry, { done: true, ok: true, value: value === undefined ? null : value }),
      (e) => Object.assign(entry, { done: true, ok: false, rejected: describe(e) }));
    return calls.length - 1;
  }, command, withArgs ? args : null, withArgs);
  return {
    settled: ({ timeout } = {}) => waitFor(async () => {
      const entry = await browser.execute((i) => window.__e2eCalls[i], slot);
      if (!entry.done) return null;
      return entry.ok ? { ok: true, value: entry.value } : { ok: false, error: entry.rejected };
    }, { timeout, what: `the answer to ${command}` }),
  };
}

export async function bridgeSettled(browser) {
  await call(browser, 'plugin:app|version');
}

// Puts one wrapper around each of the named DB methods, once per page, through which
// recordCalls and holdAnswers both act: a second wrapper would count every call twice, or
// hold an answer that a hold already holds.
function tapCalls(browser, methods) {
  return browser.execute((names) => {
    window.__e2eTapped ??= [];
    for (const method of names) {
      if (window.__e2eTapped.includes(method)) continue;
      window.__e2eTapped.push(method);
      const original = DB[method];
      DB[method] = (...args) => {
        const answer = original(...args);
        if (window.__e2eRecording?.includes(method)) {
          const entry = { method, args, answered: false };
          window.__e2eRecorded.push(entry);
          Promise.resolve(answer).then(() => { entry.answered = true; entry.ok = true; },
            () => { entry.answered = true; entry.ok = false; });
        }
        const hold = window.__hold;
        if (hold?.method !== method || hold.calls++ >= hold.count) return answer;
        return new Promise((resolve) => { hold.releases.push(resolve); }).then(() => answer);
      };
    }
  }, methods);
}

export async function recordCalls(browser, methods) {
  await tapCalls(browser, methods);
  await browser.execute((names) => {
    window.__e2eRecorded = [];
    window.__e2eRecording = names;
  }, methods);
}

export async function holdAnswers(browser, method, count = 1) {
  await tapCalls(browser, [method]);
  await browser.execute((m, n) => {
    window.__hold = { method: m, count: n, calls: 0, releases: [] };
  }, method, count);
}

export async function whileRefusing(browser, method, error, act) {
  await browser.execute((m, e) => {
    (window.__e2eRefused ??= {})[m] = DB[m];
    DB[m] = () => Promise.reject(e);
  }, method, error);
  try {
    return await act();
  } finally {
    await browser.execute((m) => { DB[m] = window.__e2eRefused[m]; }, method);
  }
}

export function releaseAnswer(browser, i = 0) {
  return waitFor(() => browser.execute((k) => {
    if (!window.__hold.releases[k]) return false;
    window.__hold.releases[k]();
    return true;
  }, i), { what: `held call ${i}` });
}

export function recordedCalls(browser) {
  return browser.execute(() => window.__e2eRecorded);
}

export function answeredCalls(browser, method, count = 1) {
  return waitFor(async () => {
    const calls = await recordedCalls(browser);
    return calls.filter((c) => c.method === method && c.answered).length >= count && calls;
  }, { what: `${count} answered call(s) of DB.${method}` });
}
