// Where things are: the repository, the program, the screenshot folder.
//
//   REPO          the repository root.
//   PROGRAM       build/native/app/brindlewick-invoice (BW_E2E_PROGRAM overrides).
//   SHOTS_DIR     build/e2e-shots, where screenshots go.
//   MAIN_TITLE    the main window's title.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const PROGRAM = process.env.BW_E2E_PROGRAM
  || path.join(REPO, 'build/native/app/brindlewick-invoice');
export const SHOTS_DIR = path.join(REPO, 'build/e2e-shots');
export const MAIN_TITLE = 'Brindlewick Invoice';
