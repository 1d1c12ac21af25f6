// A private X server (Xvfb) per program run.
//
//   startDisplay({ width, height })  starts Xvfb on a display number that the
//       server picks itself (-displayfd, so parallel runs never collide) and
//       resolves { display: ':N', env: { DISPLAY }, stop() }.
//
// Each program gets its own server so that keyboard focus, dialogs and
// screenshots of one test never mix with those of a test running beside it.
import { spawnTracked, stopChild, withTimeout } from './proc.mjs';

export async function startDisplay({ width = 1280, height = 900 } = {}) {
  const child = spawnTracked('Xvfb', [
    '-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset',
  ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const number = await withTimeout(new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.exited.then(({ code, error }) =>
      reject(new Error(`Xvfb ended (${error?.message ?? `exit ${code}`}): ${log.trim()}`)));
  }), 10000, 'starting Xvfb').catch(async (err) => { await stopChild(child, 500); throw err; });
  const display = `:${number}`;
  return {
    display,
    env: { DISPLAY: display },
    stop: () => stopChild(child, 2000),
  };
}
