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
//       Escape and waits until it has gone, pressing Escape again while it stays.
//   waitForDialogGone(display, id, { timeout })
//
// Start the command that opens the dialog, drive the dialog, then take the answer:
//   const exporting = await startInvoke(app.browser, 'export_csv');
//   await saveAs(app.display, file);
//   const { ok, value } = await exporting.settled();
import {
  clearPrimary, findWindows, pressKeys, primarySelection, typeText, windowType, xdotool,
} from './x11.mjs';
import { waitFor } from './proc.mjs';

export function waitForDialog(display, { name, timeout } = {}) {
  return waitFor(async () => {
    for (const id of await findWindows(display, { name: name ?? '.' })) {
      if ((await windowType(display, id)) === 'DIALOG') return id;
    }
    return null;
  }, { timeout, what: `a dialog window${name ? ` matching /${name}/` : ''}` });
}

const gone = async (display, id) => !(await findWindows(display)).includes(id);

export async function waitForDialogGone(display, id, { timeout } = {}) {
  await waitFor(() => gone(display, id), { timeout, what: `dialog window ${id} to close` });
}

// Keyboard input goes to the focused window; without a window manager
// nothing focuses a new dialog for us.
const focus = (display, id) => xdotool(display, 'windowfocus', '--sync', String(id));

// No X property tells when GTK has put the keyboard into the name field, so
// keys typed early may go elsewhere. The field's selected text, which GTK
// hands to the PRIMARY selection, shows it: select all (and type the name
// again) until the field reads back what it must hold.
async function fillName(display, filePath) {
  await clearPrimary(display);
  await waitFor(async () => {
    await pressKeys(display, 'ctrl+a');
    if (filePath === null) return (await primarySelection(display)) !== '';
    await typeText(display, filePath);
    await pressKeys(display, 'ctrl+a');
    return (await primarySelection(display)) === filePath;
  }, { what: `the dialog's name field to hold ${filePath ?? 'the proposed name'}` });
}

export async function saveAs(display, filePath, { name, timeout } = {}) {
  const id = await waitForDialog(display, { name, timeout });
  await focus(display, id);
  await fillName(display, filePath);
  await pressKeys(display, 'Return');
  await waitForDialogGone(display, id, { timeout });
}

// Long enough for a key the dialog took to close it; a key sent before the
// dialog has the keyboard is lost, and pressed again after this.
const KEY_ANSWER_MS = 2000;

// Escape closes the dialog from whichever of its parts has the keyboard.
export async function cancelDialog(display, { name, timeout } = {}) {
  const id = await waitForDialog(display, { name, timeout });
  await waitFor(async () => {
    if (await gone(display, id)) return true;
    await focus(display, id);
    await pressKeys(display, 'Escape');
    return waitFor(() => gone(display, id), { timeout: KEY_ANSWER_MS }).catch(() => false);
  }, { timeout, what: `dialog window ${id} to close on Escape` });
}
