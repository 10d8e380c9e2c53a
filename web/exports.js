// The program's exports (articles CIKK.NNN and pictures MIRL0NNN.PCX of slot NNN, by the
// names the reader gives: `names`) as downloads: one per export, with its final bytes. The
// program rewrites an export while the mouse button is held, as it did on a disk; the file
// is offered once the button has been let go and the file has not been written again for
// SETTLE_MS. The exports made since the page opened can also be taken as one zip (fflate
// writes it).

export const SETTLE_MS = 300;

export class Exports {
  // `read(path)` gives a file's bytes (or throws), `offered(name, bytes)` is told of each
  // download.
  constructor(read, offered = () => {}) {
    this.read = read;
    this.offered = offered;
    this.names = new Set();     // the export names, upper case (none until the reader gives them)
    this.waiting = new Map();   // path -> time of its last write
    this.made = new Map();      // name -> bytes of each export since the page opened
    this.held = new Set();      // mouse buttons and touches down on the page
    this.timer = null;
  }

  isExport(path) {
    return typeof path === 'string' && this.names.has(path.slice(path.lastIndexOf('/') + 1).toUpperCase());
  }

  written(path) {
    if (!this.isExport(path)) return;
    this.waiting.set(path, performance.now());
    this.schedule(SETTLE_MS);
  }

  press(id) {
    this.held.add(id);
  }

  release(id) {
    if (!this.held.delete(id)) return;
    if (this.held.size === 0) this.schedule(SETTLE_MS);
  }

  schedule(ms) {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.settle();
    }, ms);
  }

  settle() {
    if (this.held.size > 0 || this.waiting.size === 0) return;
    const now = performance.now();
    let next = Infinity;
    for (const [path, t] of [...this.waiting]) {
      const quiet = now - t;
      if (quiet < SETTLE_MS) {
        next = Math.min(next, SETTLE_MS - quiet);
        continue;
      }
      this.waiting.delete(path);
      this.offer(path);
    }
    if (next !== Infinity) this.schedule(next);
  }

  offer(path) {
    let data;
    try {
      data = this.read(path);
    } catch (e) {
      return;   // removed again before it settled
    }
    const name = path.slice(path.lastIndexOf('/') + 1).toUpperCase();
    this.made.set(name, data.slice());
    download(new Blob([data], { type: 'application/octet-stream' }), name);
    this.offered(name, data);
  }

  // The exports since the page opened, as one zip file.
  async zip() {
    const { zipSync } = await import('./zip/fflate.js');
    const files = {};
    const mtime = new Date();
    for (const [name, data] of this.made) files[name] = [data, { mtime }];
    const bytes = zipSync(files, { level: 6 });
    download(new Blob([bytes], { type: 'application/zip' }), 'mirlcd-exports.zip');
    return bytes;
  }
}

export function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
