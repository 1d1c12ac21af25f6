// Driving the program's real GTK file chooser (the save dialog) with xdotool.
// Every function takes the program's display (app.display) first.
//
//   waitForDialog(display, { name, timeout })  resolves the id of a visible
//       dialog window (title matching the regular expression `name` when
//       given) once one appears. The save dialog carries the program's name as
//       its title, so dialogs are told by their window type, not their title.
//   saveAs(display, filePath, { name, timeout })  waits for the dialog, replaces
//       the file name with the full `filePath`, presses Return and waits until
//       the dialog has gone. A null filePath accepts the proposed name in the
//       dialog's folder (the program's working directory, sandbox.home).
//       A folder that does not exist keeps the dialog open: saveAs then times out.
//   cancelDialog(display, { name, timeout })  waits for the dialog, presses
//       Escape and waits until it has gone.
//   waitForDialogGone(display, id, { timeout })
//
// Start the command that opens the dialog, drive the dialog, then take the answer:
//   const exporting = await startInvoke(app.browser, 'export_csv');
//   await saveAs(app.display, file);
//   const { ok, value } = await exporting.settled();
import { findWindows, pressKeys, typeText, windowType, xdotool } from './x11.mjs';
import { sleep, waitFor } from './proc.mjs';

export function waitForDialog(display, { name, timeout = 10000 } = {}) {
  return waitFor(async () => {
    for (const id of await findWindows(display, { name: name ?? '.' })) {
      if ((await windowType(display, id)) === 'DIALOG') return id;
    }
    return null;
  }, { timeout, what: `a dialog window${name ? ` matching /${name}/` : ''}` });
}

export async function waitForDialogGone(display, id, { timeout = 10000 } = {}) {
  await waitFor(async () => !(await findWindows(display)).includes(id),
    { timeout, what: `dialog window ${id} to close` });
}

// Keyboard input goes to the focused window; without a window manager
// nothing focuses a new dialog for us.
async function focus(display, id) {
  await xdotool(display, 'windowfocus', '--sync', String(id));
  await sleep(150);  // let GTK settle focus inside the dialog before typing
}

export async function saveAs(display, filePath, { name, timeout = 10000 } = {}) {
  const id = await waitForDialog(display, { name, timeout });
  await focus(display, id);
  if (filePath !== null) {
    await pressKeys(display, 'ctrl+a');
    await typeText(display, filePath);
  }
  await pressKeys(display, 'Return');
  await waitForDialogGone(display, id, { timeout });
}

export async function cancelDialog(display, { name, timeout = 10000 } = {}) {
  const id = await waitForDialog(display, { name, timeout });
  await focus(display, id);
  await pressKeys(display, 'Escape');
  await waitForDialogGone(display, id, { timeout });
}
