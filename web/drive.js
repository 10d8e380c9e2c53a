// Drive C: of the browser edition: the reader's files (settings, the unpacked module,
// exports) in the page's memory file system at /c, each file kept in IndexedDB on its own.
//
// Each issue has its own store (the database "mirlcd-drive-c" followed by the key).
// A file the program writes is saved by itself when it is closed, renamed or removed: two
// tabs of one issue never erase each other's files, as a write-back of the whole drive
// would. What one tab saves, the others take at once (a BroadcastChannel names the files).
// A save that fails (the browser's storage full, say) is said on the page through
// `onProblem` and retried until it goes through.

const DATABASE = 'mirlcd-drive-c';
const STORE = 'files';
const META = 'meta';      // 'made': when the store was first opened (the take-over is done)
const RETRY_MS = 3000;
// The store Emscripten's IDBFS kept at /c before each issue had its own: its settings and
// exports are taken over, once, by a store that has none.
const OLD_DATABASE = '/c';
const OLD_STORE = 'FILE_DATA';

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

function openDatabase(name) {
  const r = indexedDB.open(name, 1);
  r.onupgradeneeded = () => {
    if (!r.result.objectStoreNames.contains(STORE)) r.result.createObjectStore(STORE);
    if (!r.result.objectStoreNames.contains(META)) r.result.createObjectStore(META);
  };
  return request(r);
}

// Why a save failed, in the page's words.
export function saveProblemText(error) {
  const name = error && error.name;
  if (name === 'QuotaExceededError') {
    return 'Drive C: cannot be saved: the browser\'s storage for this site is full ' +
        '(QuotaExceededError). Settings and exports stay until the page is closed; exports ' +
        'are still offered as downloads. Saving is tried again every few seconds.';
  }
  return 'Drive C: cannot be saved: ' + (error && error.message ? error.message : String(error)) +
      '. Settings and exports stay until the page is closed; exports are still offered as ' +
      'downloads. Saving is tried again every few seconds.';
}

export class DriveC {
  // `FS` is the reader's file system, `root` the folder that is drive C: ("/c"); `names`
  // the reader's own (its module "MIRL#CD/MIRL#CD.MOD" and the extension of its temporary
  // files, ".$$$"), which it gives the page.
  constructor(FS, root, { onProblem = () => {}, onSaved = () => {}, names } = {}) {
    this.FS = FS;
    this.root = root;
    this.moduleFile = names.moduleFile.toUpperCase();
    this.temporarySuffix = names.temporarySuffix.toUpperCase();
    this.onProblem = onProblem;
    this.onSaved = onSaved;
    this.db = null;
    this.channel = null;
    this.dirty = new Set();     // paths under the root to save (or remove from the store)
    this.saving = false;
    this.retryTimer = null;
    this.applying = false;      // another tab's change is being put in: not saved again
    this.saves = 0;
    this.problem = null;        // the last failed save's error, until one goes through
  }

  // Opens the store and puts its files under the root.
  async open(key) {
    const name = DATABASE + (key ? '-' + key : '');
    this.db = await openDatabase(name);
    const files = await this.readAll(this.db);
    const made = await request(this.db.transaction(META, 'readonly').objectStore(META).get('made'));
    if (!made) {
      await this.takeOver(files);
      const t = this.db.transaction(META, 'readwrite');
      t.objectStore(META).put(new Date().toISOString(), 'made');
      await done(t).catch((e) => this.failed(e));
    }
    const FS = this.FS;
    this.applying = true;
    try {
      FS.mkdir(this.root);
      // Folders first, parents before children.
      const paths = [...files.keys()].sort();
      for (const rel of paths) this.apply(rel, files.get(rel));
    } finally {
      this.applying = false;
    }
    if (typeof BroadcastChannel === 'function') {
      this.channel = new BroadcastChannel(name);
      this.channel.onmessage = (e) => this.takeChanges(e.data && e.data.paths);
    }
  }

  async readAll(db) {
    const t = db.transaction(STORE, 'readonly');
    const store = t.objectStore(STORE);
    const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    const out = new Map();
    keys.forEach((k, i) => out.set(String(k), values[i]));
    return out;
  }

  // The files of the store every issue shared, copied into this new store (they stay in the
  // old one for the other issues).
  async takeOver(files) {
    if (!indexedDB.databases) return;
    const known = await indexedDB.databases().catch(() => []);
    if (!known.some((d) => d.name === OLD_DATABASE)) return;
    let old;
    try {
      old = await request(indexedDB.open(OLD_DATABASE));
      if (!old.objectStoreNames.contains(OLD_STORE)) return;
      const t = old.transaction(OLD_STORE, 'readonly');
      const store = t.objectStore(OLD_STORE);
      const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
      const prefix = this.root + '/';
      keys.forEach((k, i) => {
        const path = String(k);
        if (!path.startsWith(prefix)) return;
        const v = values[i];
        const rel = path.slice(prefix.length);
        // The module stays behind: it may be another issue's, and the reader unpacks its own
        // when the file is missing.
        if (rel.toUpperCase() === this.moduleFile) return;
        const dir = this.FS.isDir(v.mode);
        files.set(rel, dir ? { dir: true } : { data: new Uint8Array(v.contents) });
      });
    } catch (e) {
      console.warn('drive C: the old store could not be read:', e);
      return;
    } finally {
      if (old) old.close();
    }
    if (files.size === 0) return;
    console.info(`drive C: ${files.size} files taken over from the store every issue shared`);
    const t = this.db.transaction(STORE, 'readwrite');
    for (const [rel, v] of files) t.objectStore(STORE).put(v, rel);
    await done(t).catch((e) => this.failed(e));
  }

  // Puts one stored entry (or its absence) under the root.
  apply(rel, value) {
    const FS = this.FS;
    const path = this.root + '/' + rel;
    const info = FS.analyzePath(path);
    if (!value) {
      if (!info.exists) return;
      if (FS.isDir(info.object.mode)) {
        try {
          FS.rmdir(path);
        } catch (e) {
          // a folder that still holds files stays
        }
      } else {
        FS.unlink(path);
      }
      return;
    }
    const parts = rel.split('/');
    let dir = this.root;
    for (const part of parts.slice(0, value.dir ? parts.length : -1)) {
      dir += '/' + part;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    if (!value.dir) FS.writeFile(path, value.data);
  }

  // Another tab saved `paths`: their stored state replaces ours, unless we have a change of
  // our own still to save.
  async takeChanges(paths) {
    if (!Array.isArray(paths) || !this.db) return;
    const t = this.db.transaction(STORE, 'readonly');
    const store = t.objectStore(STORE);
    const values = await Promise.all(paths.map((p) => request(store.get(String(p)))));
    this.applying = true;
    try {
      paths.forEach((p, i) => {
        if (this.dirty.has(String(p))) return;
        try {
          this.apply(String(p), values[i]);
        } catch (e) {
          console.warn('drive C: another tab\'s change to', p, 'was not taken:', e);
        }
      });
    } finally {
      this.applying = false;
    }
  }

  relative(path) {
    if (typeof path !== 'string' || !path.startsWith(this.root + '/')) return null;
    return path.slice(this.root.length + 1);
  }

  // The file or folder at `path` changed (written, renamed in or out, removed, made): it is
  // saved as it is now, on its own.
  changed(path) {
    const rel = this.relative(path);
    if (rel === null || this.applying) return;
    const FS = this.FS;
    const info = FS.analyzePath(path);
    // The program's temporary files (written whole, then renamed into place) are saved under
    // the name they get.
    if (info.exists && rel.toUpperCase().endsWith(this.temporarySuffix)) return;
    // A folder renamed moves its files: each of them is saved.
    if (info.exists && FS.isDir(info.object.mode)) {
      for (const name of FS.readdir(path)) {
        if (name !== '.' && name !== '..') this.changed(path + '/' + name);
      }
    }
    this.dirty.add(rel);
    this.save();
  }

  // A folder renamed away or removed: its stored files go too.
  async removedTree(path) {
    const rel = this.relative(path);
    if (rel === null || this.applying || !this.db) return;
    const t = this.db.transaction(STORE, 'readonly');
    const keys = await request(t.objectStore(STORE).getAllKeys());
    for (const k of keys) if (String(k).startsWith(rel + '/')) this.dirty.add(String(k));
    this.dirty.add(rel);
    this.save();
  }

  pending() {
    return this.saving || this.dirty.size > 0;
  }

  async save() {
    if (this.saving || !this.db || this.retryTimer) return;
    this.saving = true;
    try {
      while (this.dirty.size > 0) {
        const rel = this.dirty.values().next().value;
        this.dirty.delete(rel);
        const FS = this.FS;
        const info = FS.analyzePath(this.root + '/' + rel);
        let value = null;
        if (info.exists) {
          value = FS.isDir(info.object.mode) ? { dir: true } : { data: FS.readFile(this.root + '/' + rel) };
        }
        const t = this.db.transaction(STORE, 'readwrite');
        if (value) t.objectStore(STORE).put(value, rel);
        else t.objectStore(STORE).delete(rel);
        try {
          await done(t);
        } catch (e) {
          this.dirty.add(rel);
          this.failed(e);
          return;
        }
        this.saves++;
        if (this.channel) this.channel.postMessage({ paths: [rel] });
        if (this.problem) {
          this.problem = null;
          this.onProblem(null);
        }
        this.onSaved();
      }
    } finally {
      this.saving = false;
    }
  }

  failed(error) {
    this.problem = error;
    this.onProblem(saveProblemText(error), error);
    clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      this.save();
    }, RETRY_MS);
  }

  // Empties the drive and its store ("Forget settings").
  async clear() {
    if (!this.db) return;
    const t = this.db.transaction(STORE, 'readwrite');
    const keys = await request(t.objectStore(STORE).getAllKeys());
    t.objectStore(STORE).clear();
    await done(t);
    if (this.channel) this.channel.postMessage({ paths: keys.map(String).sort().reverse() });
  }
}
