// Screenshots of a whole X screen, native dialogs included.
//
//   screenshot(display, name)  saves build/e2e-shots/<name>.png (ImageMagick
//       `import -window root`) and resolves the file's path. For the page alone
//       use app.browser.saveScreenshot(file) instead.
import fs from 'node:fs/promises';
import path from 'node:path';
import { SHOTS_DIR } from './paths.mjs';
import { runOk } from './proc.mjs';

export async function screenshot(display, name) {
  await fs.mkdir(SHOTS_DIR, { recursive: true });
  const file = path.join(SHOTS_DIR, `${name}.png`);
  await runOk('import', ['-display', display, '-window', 'root', file], { timeout: 15000 });
  return file;
}
