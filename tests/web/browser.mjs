// Shared by the page test and the page benchmark: Debian's chromium through playwright-core
// (headless, no downloads of its own), and a static server for a folder on 127.0.0.1.

import { createServer } from 'node:http';
import { createReadStream, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

// playwright-core comes from the installed web/ npm tree (scripts/edition-deps.sh puts it in
// BUILD_DIR/npm/web; CTest names it in MIRL_NPM_DIR).
const here = dirname(fileURLToPath(import.meta.url));
const npmTree = resolve(process.env.MIRL_NPM_DIR || join(here, '..', '..', 'build', 'npm', 'web'));
const require = createRequire(join(npmTree, 'package.json'));
const { chromium } = require('playwright-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};

// Serves `root` at http://127.0.0.1:PORT/PREFIX/ (a prefix shows that the site works under
// any path). `extra` maps further URL paths to files (the test's reference shots). With
// `conditional`, a request whose If-Modified-Since is the file's time gets 304 Not Modified,
// as most static servers answer (the browser then takes what its cache holds).
// With `precompressed`, a file's NAME.br or NAME.gz beside it is sent instead when the
// browser takes that encoding, as a static server set up for `publish --web`'s copies does.
export async function serve(root, prefix = '', extra = new Map(), { conditional = false, precompressed = false } = {}) {
  const base = resolve(root);
  let bytes = 0, bodyBytes = 0;
  const requests = [];
  const log = [];   // {path, at (Date.now()), bytes} of each file sent
  const server = createServer((req, res) => {
    // What reached the server: each request's method and address, and the bytes of every
    // request body (a page that reads a file locally sends none).
    requests.push(`${req.method} ${req.url}`);
    req.on('data', (chunk) => { bodyBytes += chunk.length; });
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = extra.get(url.pathname);
    if (!file) {
      let path = decodeURIComponent(url.pathname);
      if (prefix && path.startsWith('/' + prefix + '/')) path = path.slice(prefix.length + 1);
      else if (prefix) path = '\0';
      if (path.endsWith('/')) path += 'index.html';
      file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) file = null;
    }
    let size = -1, modified = null;
    try {
      const st = file ? statSync(file) : null;
      if (st && st.isFile()) {
        size = st.size;
        modified = st.mtime.toUTCString();
      }
    } catch {
      size = -1;
    }
    if (size < 0) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    if (conditional && req.headers['if-modified-since'] === modified) {
      res.writeHead(304, { 'last-modified': modified });
      res.end();
      return;
    }
    let encoding = null;
    if (precompressed) {
      const takes = String(req.headers['accept-encoding'] || '');
      for (const [name, ending] of [['br', '.br'], ['gzip', '.gz']]) {
        if (encoding || !takes.includes(name)) continue;
        try {
          const st = statSync(file + ending);
          if (st.isFile()) {
            encoding = name;
            file += ending;
            size = st.size;
          }
        } catch {
          // no copy: the file itself
        }
      }
    }
    if (req.method !== 'HEAD') bytes += size;
    log.push({ path: url.pathname, at: Date.now(), bytes: req.method === 'HEAD' ? 0 : size });
    res.writeHead(200, {
      'content-type': TYPES[extname(encoding ? file.replace(/\.(br|gz)$/, '') : file)] || 'application/octet-stream',
      ...(encoding ? { 'content-encoding': encoding, vary: 'accept-encoding' } : {}),
      'content-length': size,
      // As a plain static server sends it: the browser may keep the file in its cache.
      'last-modified': modified,
    });
    createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/${prefix ? prefix + '/' : ''}`,
    origin: `http://127.0.0.1:${port}`,
    bytesServed: () => bytes,
    received: () => ({ requests: requests.slice(), bodyBytes }),
    resetBytes: () => { bytes = 0; log.length = 0; },
    sent: () => log.slice(),
    close: () => new Promise((ok) => server.close(ok)),
  };
}

// `home` (a folder the caller removes) takes the browser's profile, caches and sound client
// files, so that a run leaves nothing in the home folder or the temporary folder.
// `cpu`, when given, pins the browser and every process it starts to that processor
// (taskset), as a low-end phone gives a page about one core.
export async function launch(home, { cpu = null } = {}) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  mkdirSync(home, { recursive: true, mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: home,
    XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache') };
  let executablePath = process.env.MIRL_CHROMIUM || '/usr/bin/chromium';
  if (cpu !== null) {
    const wrapper = join(home, 'pinned-chromium');
    writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${Number(cpu)} '${executablePath}' "$@"\n`, { mode: 0o700 });
    executablePath = wrapper;
  }
  return chromium.launch({ executablePath, headless: true, args, env });
}

// How many pixels of the page's canvas differ from the reference shot NAME (its palette
// applied by the browser's PNG decoder), or a text saying why they cannot be compared. A
// shot the page kept in its session storage (for a part that runs offline) is used first.
export const differingPixels = (page, name) => page.evaluate(async (n) => {
  const img = new Image();
  img.src = sessionStorage.getItem(`shot-${n}`) || `/__shots/${n}.png`;
  await img.decode();
  const screen = document.getElementById('screen');
  if (screen.width !== img.width || screen.height !== img.height) {
    return `canvas ${screen.width}x${screen.height}, shot ${img.width}x${img.height}`;
  }
  const c = document.createElement('canvas');
  c.width = img.width;
  c.height = img.height;
  const x = c.getContext('2d');
  x.drawImage(img, 0, 0);
  const want = x.getImageData(0, 0, c.width, c.height).data;
  const got = screen.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let count = 0;
  for (let i = 0; i < want.length; i += 4) {
    if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) count++;
  }
  return count;
}, name);
