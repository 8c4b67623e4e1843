// A program or an input from a file and back to one: opened through the
// browser's file chooser, saved where the student picks when the browser has
// the file-system API, else downloaded.
import { download } from './output.js';

// Larger files are for the command line: the editor would hold them whole.
export const MAX_OPENED_BYTES = 64 << 20;

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// The file the student picks, as { name, text }; null when none was picked.
// Throws an Error with a Czech message for a file the editor cannot hold.
export function openFile(accept) {
  return new Promise((resolve, reject) => {
    const chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.accept = accept;
    chooser.addEventListener('cancel', () => resolve(null));
    chooser.addEventListener('change', async () => {
      const file = chooser.files[0];
      if (!file) {
        resolve(null);
        return;
      }
      if (file.size > MAX_OPENED_BYTES) {
        reject(new Error(`Soubor „${file.name}“ je na editor příliš velký (nejvýš ${MAX_OPENED_BYTES >> 20} MiB); ` +
                         'spusťte ho příkazem trevalo.'));
        return;
      }
      try {
        resolve({ name: file.name, text: strictUtf8.decode(await file.arrayBuffer()) });
      } catch {
        reject(new Error(`Soubor „${file.name}“ není text v kódování UTF-8.`));
      }
    });
    chooser.click();
  });
}

// Saves `text` as `name` (the name offered); false when the student
// cancelled the choice of a place.
export async function saveFile(text, name) {
  const bytes = new TextEncoder().encode(text);
  if (typeof window.showSaveFilePicker !== 'function') {
    download(bytes, name, 'text/plain');
    return true;
  }
  let handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error?.name === 'AbortError') return false;
    // Refused (a frame, a policy): the download still works.
    download(bytes, name, 'text/plain');
    return true;
  }
  const writable = await handle.createWritable();
  await writable.write(bytes);
  await writable.close();
  return true;
}
