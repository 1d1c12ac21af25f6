// Process and timing helpers shared by the other e2e helpers.
//
//   waitFor(probe, { timeout, interval, what })  polls the async `probe` until it
//       returns something other than undefined/null/false and returns that value;
//       throws "timed out after N ms waiting for <what>" otherwise. `timeout`
//       defaults to WAIT_TIMEOUT, the one default of every wait in the suite; a
//       wait that passes a longer one says beside it what takes that long.
//   withTimeout(promise, ms, what)  the promise's value, or an error after `ms`.
//   run(cmd, args, { env, cwd, timeout, input })  runs a command to its end and
//       resolves { code, signal, stdout, stderr }; kills it and throws on timeout.
//   spawnTracked(cmd, args, options)  child_process.spawn, with the child killed
//       when this Node process exits, so a crashed test leaves nothing behind.
//   stopChild(child, graceMs)  SIGTERM, then SIGKILL after graceMs; resolves on exit.
//   killPid(pid, signal)  signals one pid we started, ignoring "no such process".
//   freePort()  a TCP port on 127.0.0.1 that was free a moment ago.
import { spawn } from 'node:child_process';
import net from 'node:net';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const WAIT_TIMEOUT = 10000;

export async function waitFor(probe, { timeout = WAIT_TIMEOUT, interval = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value;
    } catch (err) {
      lastError = err;
    }
    if (Date.now() >= deadline) {
      const cause = lastError ? ` (last error: ${lastError.message ?? lastError})` : '';
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${cause}`);
    }
    await sleep(interval);
  }
}

export function withTimeout(promise, ms, what = 'operation') {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const live = new Set();
process.on('exit', () => {
  for (const child of live) {
    try { child.kill('SIGKILL'); } catch { /* already gone */ }
  }
});

export function spawnTracked(cmd, args, options = {}) {
  const child = spawn(cmd, args, options);
  live.add(child);
  child.exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => { live.delete(child); resolve({ code, signal }); });
    child.once('error', (err) => { live.delete(child); resolve({ code: null, signal: null, error: err }); });
  });
  return child;
}

export async function stopChild(child, graceMs = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return child?.exited;
  child.kill('SIGTERM');
  const done = await Promise.race([child.exited, sleep(graceMs).then(() => null)]);
  if (done) return done;
  child.kill('SIGKILL');
  return child.exited;
}

export function killPid(pid, signal = 'SIGKILL') {
  try { process.kill(pid, signal); return true; } catch { return false; }
}

export function pidAlive(pid) {
  try { process.kill(pid, 0); return true; } catch (err) { return err.code === 'EPERM'; }
}

export async function run(cmd, args, { env, cwd, timeout = 20000, input } = {}) {
  const child = spawnTracked(cmd, args, {
    env, cwd, stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => { stdout += d; });
  child.stderr.on('data', (d) => { stderr += d; });
  if (input !== undefined) {
    child.stdin.on('error', () => {});  // a command that ends without reading
    child.stdin.end(input);
  }
  // 'exit' can come before the last of the output is read; 'close' comes after it.
  const closed = new Promise((resolve) => child.once('close', resolve));
  const timer = setTimeout(() => {
    child.kill('SIGKILL');
    // A process it started may hold the output open.
    child.stdout.destroy();
    child.stderr.destroy();
  }, timeout);
  const { code, signal, error } = await child.exited;
  if (!error) await closed;
  clearTimeout(timer);
  if (error) throw new Error(`${cmd} could not start: ${error.message}`);
  if (signal === 'SIGKILL' && code === null) {
    throw new Error(`${cmd} ${args.join(' ')} timed out after ${timeout} ms`);
  }
  return { code, signal, stdout, stderr };
}

// Like run, but throws unless the command exits 0; resolves its stdout.
export async function runOk(cmd, args, options) {
  const r = await run(cmd, args, options);
  if (r.code !== 0) {
    throw new Error(`${cmd} ${args.join(' ')} exited ${r.code}: ${r.stderr.trim()}`);
  }
  return r.stdout;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
