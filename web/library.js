// The page with no issue of its own (the edition's assets as they are, or `mirlpack publish
// --web` with no issue): a reader chooses or drops the program file from the magazine's disc,
// or a program file of ours, and reads it here. The file is read on this device and never
// sent anywhere: the page keeps it in IndexedDB (the database "mirlcd-issues", by the issue's
// key) for the next visit, and the issue gets its own drive C: by that key, as on a site of
// its own. With several kept, the reader picks one or forgets one (after a confirmation; the
// issue's drive C:, its settings and exports, stays).

import { touchDevice } from './touch.js';

const DATABASE = 'mirlcd-issues';
const INFO = 'issues';   // key -> {key, title, name, size, kept, read}
const FILES = 'files';   // key -> the file's bytes
// Larger than any issue's program file: a file beyond it (a whole disc image, say) is refused
// before it is read into memory.
const MAX_BYTES = 64 << 20;
// What is wrong with a file, said as the desktop reader says it of `--issue FILE`.
const refusal = (name, text) => `MIRL#CD.EXE: ${name}: ${text}`;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function done(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error || new Error('the write was abandoned'));
    transaction.onerror = () => reject(transaction.error);
  });
}

function openDatabase() {
  const r = indexedDB.open(DATABASE, 1);
  r.onupgradeneeded = () => {
    for (const name of [INFO, FILES]) {
      if (!r.result.objectStoreNames.contains(name)) r.result.createObjectStore(name);
    }
  };
  return request(r);
}

const why = (e) => (e && e.message ? e.message : String(e));

function sizeText(bytes) {
  return bytes >= 1 << 20 ? `${(bytes / (1 << 20)).toFixed(1)} MB` : `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

function element(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  for (const c of children) e.append(c);
  return e;
}

export class Library {
  // `root` is the page's <section id="library">. `check(bytes)` puts the bytes where the
  // reader reads its program file and says what is wrong with them ({problem}) or which
  // issue they hold ({key, title}). `onChange(state)` hears what the page shows.
  constructor(root, { check, onChange = () => {} }) {
    this.root = root;
    this.check = check;
    this.onChange = onChange;
    this.db = null;
    this.kept = [];          // the kept issues' info, the one read last first
    this.problems = [];      // what is wrong with the files given last
    this.status = '';
    this.confirming = null;  // the key whose forgetting waits for a yes
    this.resolve = null;
    this.queue = Promise.resolve();  // files given while others are read wait their turn
    this.build();
  }

  build() {
    const r = this.root;
    r.replaceChildren();
    this.input = element('input', { type: 'file', id: 'library-file', multiple: true });
    this.input.addEventListener('change', () => {
      const files = [...this.input.files];
      this.input.value = '';
      this.take(files);
    });
    this.drop = element('label', { id: 'library-drop', htmlFor: 'library-file' },
      element('span', { className: 'library-choose', textContent: 'Choose the file…' }),
      // (A phone has nothing to drop from.)
      element('span', { textContent: 'or drop it here', hidden: touchDevice() }));
    this.statusLine = element('p', { id: 'library-status', role: 'status' });
    this.problemBox = element('pre', { id: 'library-problem', role: 'alert', hidden: true });
    this.keptTitle = element('h2', { textContent: 'Kept in this browser', hidden: true });
    this.list = element('ul', { id: 'library-kept' });
    r.append(
      element('h1', { textContent: 'Read an issue you own' }),
      element('p', {
        textContent: 'Choose or drop the program file from the magazine\'s disc (MIRL#CD.EXE), or a ' +
            'program file made by mirlpack. It is read on this device and never sent anywhere; ' +
            'the browser keeps it for your next visit, with the issue\'s own settings and exports.',
      }),
      this.input, this.drop, this.statusLine, this.problemBox, this.keptTitle, this.list);
    // A file dropped anywhere on the page while the library shows. While an issue runs, a
    // file dropped is refused rather than opened by the browser in place of the page (the
    // issue running reads its own file, which "Your issues" leaves for another).
    const has = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
    document.addEventListener('dragover', (e) => {
      if (!has(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = this.root.hidden ? 'none' : 'copy';
      if (!this.root.hidden) this.drop.classList.add('over');
    });
    document.addEventListener('dragleave', (e) => {
      if (!e.relatedTarget) this.drop.classList.remove('over');
    });
    document.addEventListener('drop', (e) => {
      if (!has(e)) return;
      e.preventDefault();
      if (this.root.hidden) return;
      this.drop.classList.remove('over');
      this.take([...e.dataTransfer.files]);
    });
  }

  // Shows the library and resolves with the issue the reader opens: {key, title, name,
  // bytes}. `wanted`, a key from the page's address, opens that kept issue at once.
  async choose(wanted) {
    const chosen = new Promise((resolve) => {
      this.resolve = resolve;
    });
    try {
      this.db = await openDatabase();
      await this.readKept();
    } catch (e) {
      this.db = null;
      this.say(`Files cannot be kept in this browser (${why(e)}): a file chosen is read now only.`);
    }
    // The issue the address names opens without the library showing first.
    if (wanted && this.kept.some((k) => k.key === wanted)) await this.read(wanted);
    if (this.resolve) this.show();
    return chosen;
  }

  async readKept() {
    const all = await request(this.db.transaction(INFO, 'readonly').objectStore(INFO).getAll());
    this.kept = all.sort((a, b) => String(b.read).localeCompare(String(a.read)));
  }

  say(text) {
    this.status = text;
    this.statusLine.textContent = text;
    this.report();
  }

  report() {
    this.onChange({
      kept: this.kept.map((k) => ({ key: k.key, title: k.title, name: k.name, size: k.size })),
      problems: this.problems.slice(), status: this.status, confirming: this.confirming,
    });
  }

  // Each file checked, and each good one kept; one good file opens at once, several stay in
  // the list to be picked.
  take(files) {
    this.queue = this.queue.then(() => this.takeNow(files)).catch((e) => console.warn('library:', e));
  }

  async takeNow(files) {
    if (!files.length || !this.resolve) return;
    this.problems = [];
    const good = [];
    for (const file of files) {
      const name = file.name || 'the file';
      if (file.size > MAX_BYTES) {
        this.problems.push(refusal(name, `${file.size} bytes, larger than any program file of an issue ` +
            `(the page reads at most ${sizeText(MAX_BYTES)}): choose MIRL#CD.EXE itself`));
        continue;
      }
      this.say(`Reading ${name}…`);
      let bytes;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (e) {
        this.problems.push(refusal(name, `cannot be read: ${why(e)}`));
        continue;
      }
      const found = this.check(bytes);
      if (found.problem) {
        this.problems.push(refusal(name, found.problem));
        continue;
      }
      const info = { key: found.key, title: found.title || name, name, size: bytes.length,
        kept: new Date().toISOString(), read: new Date().toISOString() };
      const note = await this.keep(info, bytes);
      good.push({ ...info, bytes, note });
    }
    this.say('');
    this.show();
    // One good file opens, also when the browser could not keep it (the page says so).
    if (good.length === 1 && this.problems.length === 0) this.open(good[0]);
    else this.problems.push(...good.map((g) => g.note).filter(Boolean));
    if (this.resolve) this.show();
  }

  // Keeps the file and its info; returns what to say when the browser did not keep it.
  async keep(info, bytes) {
    const old = this.kept.find((k) => k.key === info.key);
    if (old) info.kept = old.kept;
    const others = this.kept.filter((k) => k.key !== info.key);
    const unkept = (text) => refusal(info.name, `cannot be kept in this browser (${text}): it is ` +
        'read now, and has to be chosen again next time');
    if (!this.db) return unkept('it gives the page no storage');
    try {
      const t = this.db.transaction([INFO, FILES], 'readwrite');
      t.objectStore(FILES).put(bytes, info.key);
      t.objectStore(INFO).put(info, info.key);
      await done(t);
    } catch (e) {
      return unkept(e && e.name === 'QuotaExceededError' ? 'its storage for this site is full' : why(e));
    }
    this.kept = [info, ...others];
    // The browser is asked not to drop the kept files when its storage runs short (it may
    // say no; nothing changes then).
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    return '';
  }

  async read(key) {
    const info = this.kept.find((k) => k.key === key);
    if (!info || !this.db) return;
    this.problems = [];
    this.say(`Reading ${info.name}…`);
    let bytes;
    try {
      bytes = await request(this.db.transaction(FILES, 'readonly').objectStore(FILES).get(key));
    } catch (e) {
      bytes = null;
      this.problems.push(refusal(info.name, `cannot be read from this browser's store: ${why(e)}`));
    }
    this.say('');
    if (!bytes) {
      if (!this.problems.length) this.problems.push(refusal(info.name, 'no longer kept in this browser: choose it again'));
      this.show();
      return;
    }
    // Checked again: the reader that reads it may be newer than the one that kept it.
    const found = this.check(bytes);
    if (found.problem) {
      this.problems.push(refusal(info.name, found.problem));
      this.show();
      return;
    }
    info.read = new Date().toISOString();
    try {
      const t = this.db.transaction(INFO, 'readwrite');
      t.objectStore(INFO).put(info, key);
      await done(t);
    } catch (e) {
      // only the order of the list is lost
    }
    this.open({ ...info, title: found.title || info.name, bytes });
  }

  async forget(key) {
    this.confirming = null;
    this.kept = this.kept.filter((k) => k.key !== key);
    this.show();
    if (this.db) {
      try {
        const t = this.db.transaction([INFO, FILES], 'readwrite');
        t.objectStore(INFO).delete(key);
        t.objectStore(FILES).delete(key);
        await done(t);
      } catch (e) {
        this.problems = [`The issue could not be forgotten: ${why(e)}`];
        await this.readKept().catch(() => {});
      }
    }
    this.show();
  }

  open(issue) {
    const resolve = this.resolve;
    if (!resolve) return;
    this.resolve = null;
    this.root.hidden = true;
    resolve(issue);
  }

  show() {
    this.root.hidden = false;
    this.problemBox.textContent = this.problems.join('\n');
    this.problemBox.hidden = this.problems.length === 0;
    this.keptTitle.hidden = this.kept.length === 0;
    this.list.replaceChildren(...this.kept.map((k) => this.item(k)));
    this.report();
  }

  item(k) {
    const li = element('li', { className: 'library-issue' });
    li.dataset.key = k.key;
    const read = element('button', { type: 'button', className: 'library-read', textContent: k.title });
    read.addEventListener('click', () => this.read(k.key));
    // (Files from the disc are all called MIRL#CD.EXE and have no title: the day each was
    // kept tells them apart.)
    const about = element('span', { className: 'library-about',
      textContent: `${k.name}, ${sizeText(k.size)}, kept ${String(k.kept).slice(0, 10)}` });
    if (this.confirming === k.key) {
      const yes = element('button', { type: 'button', className: 'library-forget-yes', textContent: 'Forget it' });
      const no = element('button', { type: 'button', className: 'library-forget-no', textContent: 'Keep it' });
      yes.addEventListener('click', () => this.forget(k.key));
      no.addEventListener('click', () => {
        this.confirming = null;
        this.show();
      });
      li.append(read, about, element('span', {
        className: 'library-question',
        textContent: `Forget ${k.title}? The file goes from this browser; its settings and exports stay.`,
      }), yes, no);
      setTimeout(() => no.focus(), 0);
    } else {
      const forget = element('button', { type: 'button', className: 'library-forget', textContent: 'Forget' });
      forget.addEventListener('click', () => {
        this.confirming = k.key;
        this.show();
      });
      li.append(read, about, forget);
    }
    return li;
  }
}
