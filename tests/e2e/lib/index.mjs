// Everything the e2e helpers offer, from one import:
//   import { withProgram, invoke, saveAs, waitForOpened } from './lib/index.mjs';
// Each module's header says what its functions do.
export * from './program.mjs';
export * from './bridge.mjs';
export * from './dialog.mjs';
export * from './handler.mjs';
export * from './x11.mjs';
export * from './shots.mjs';
export * from './sandbox.mjs';
export * from './paths.mjs';
export * from './page.mjs';
export { WAIT_TIMEOUT, waitFor, withTimeout, sleep as pause } from './proc.mjs';
