// The browser edition's service worker: after the first visit the site reads offline, as a
// CD did. The site's files are kept as one set, named by the publish they belong to: a page
// is served from one set only, so the files of two publishes never mix. `mirlpack publish
// --web` writes site.sha256 beside the files (each file's SHA-256, as sha256sum writes
// them); each start of the page (online) fetches that small file past every cache and, when
// it differs from the kept set's (a new publish, even one in the same second with files of
// the same lengths), fetches the site afresh, checks every file against its digest (a file a
// cache kept from before is fetched again), keeps the new set whole for the next start and
// drops the old one.

const FILES = [
  'index.html', 'page.js', 'page.css', 'drive.js', 'exports.js', 'touch.js', 'library.js',
  'library.css', 'reader.js',
  'reader.wasm', 'MIRL%23CD.EXE', 'manifest.webmanifest', 'music/music.worklet.js',
  'music/libopenmpt.worklet.js', 'zip/fflate.js', 'icons/mirlcd-32.png', 'icons/mirlcd-128.png',
  'icons/mirlcd-256.png', 'icons/issue-192.png', 'icons/issue-512.png',
];
const DIGESTS = 'site.sha256';
// The files of an issue's own: a site with no issue of its own (the reader opens the issues
// they own) has none or some of them, and keeps their absence (404) in its set.
const ISSUE_FILES = new Set(['MIRL%23CD.EXE', 'manifest.webmanifest', 'icons/issue-192.png',
  'icons/issue-512.png']);
// Several sites may share an origin (a shelf of issues): each keeps its own sets.
const SCOPE = self.registration.scope;
const PREFIX = 'mirlcd ' + SCOPE + ' ';
const CURRENT = PREFIX + 'current';
const urlOf = (file) => new URL(file, SCOPE).href;
const KNOWN = new Map(FILES.map((f) => [urlOf(f), f]));

// Which set each page is being served from.
const pinned = new Map();

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
}
const sha256 = async (buffer) => hex(await crypto.subtle.digest('SHA-256', buffer));

// The publish on the server: its version (a digest of site.sha256) and each file's digest
// by name, or null when the server has no site.sha256 (or cannot be reached).
async function published() {
  try {
    const r = await fetch(urlOf(DIGESTS), { cache: 'no-store' });
    if (!r.ok) return null;
    const text = await r.text();
    const sums = new Map();
    for (const line of text.split('\n')) {
      const m = /^([0-9a-f]{64}) [ *](.+)$/.exec(line);
      if (m) sums.set(m[2], m[1]);
    }
    return { version: (await sha256(new TextEncoder().encode(text))).slice(0, 16), sums };
  } catch (e) {
    return null;
  }
}

// The whole site, with its digest; throws when a file cannot be had, or (given `sums`, the
// publish's digests) when a file is not the publish's even fetched past the browser's cache
// (a publish under way: the next start tries again). `cache` is the browser's cache mode: at
// the first visit the files the page has just loaded may come from the browser's cache.
async function fetchSite(cache, sums) {
  const one = async (f, mode) => {
    const r = await fetch(urlOf(f), { cache: mode });
    const absent = r.status === 404 && ISSUE_FILES.has(f) && !(sums && sums.has(decodeURIComponent(f)));
    if (!r.ok && !absent) throw new Error(`${f}: ${r.status}`);
    const body = await r.clone().arrayBuffer();
    return { r, digest: await sha256(body) };
  };
  const got = await Promise.all(FILES.map(async (f) => {
    const want = sums && sums.get(decodeURIComponent(f));
    let file = await one(f, cache);
    if (want && file.digest !== want) file = await one(f, 'reload');
    if (want && file.digest !== want) throw new Error(`${f} is not the publish's (a publish under way?)`);
    return file;
  }));
  const all = new Uint8Array(got.length * 32);
  got.forEach((g, i) => all.set(g.digest.match(/../g).map((h) => parseInt(h, 16)), i * 32));
  return { version: (await sha256(all)).slice(0, 16), responses: got.map((g) => g.r) };
}

async function currentVersion() {
  const meta = await caches.open(CURRENT);
  const r = await meta.match(urlOf('.current'));
  return r ? r.text() : null;
}

// Fetches the site when the publish is not the kept one; keeps it, and tells the pages which
// set is the current one. The set in use before stays until the one before it is dropped, so
// that a page that started with it finds it still. Without site.sha256 the site is fetched
// at every start and named by the digest of its bytes.
async function refresh(cache = 'no-cache') {
  const publish = await published();
  let version = await currentVersion();
  if (!version || !publish || publish.version !== version) {
    const site = await fetchSite(cache, publish && publish.sums);
    if (publish) site.version = publish.version;
    if (site.version !== version) await keep(site, version);
    version = site.version;
  }
  for (const client of await self.clients.matchAll({ includeUncontrolled: true })) {
    client.postMessage({ type: 'kept', version });
  }
  return version;
}

async function keep(site, before) {
  const cache = await caches.open(PREFIX + site.version);
  await Promise.all(FILES.map((f, i) => cache.put(urlOf(f), site.responses[i])));
  const meta = await caches.open(CURRENT);
  await meta.put(urlOf('.current'), new Response(site.version));
  const wanted = new Set([PREFIX + site.version, PREFIX + before, CURRENT]);
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && !wanted.has(name)) await caches.delete(name);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(refresh('default').then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

async function answer(event, file) {
  // A start takes the current set; the page's own requests the set it started with (a
  // navigation's clientId is the page it leaves).
  const navigation = event.request.mode === 'navigate';
  let version = (!navigation && event.clientId && pinned.get(event.clientId)) || null;
  if (!version) version = await currentVersion();
  if (navigation) {
    if (event.resultingClientId && version) pinned.set(event.resultingClientId, version);
    // The next start gets a new publish, if there is one.
    event.waitUntil(refresh().catch(() => {}));
  }
  if (version) {
    const cache = await caches.open(PREFIX + version);
    const kept = await cache.match(urlOf(file));
    if (kept) return kept;
  }
  return fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  url.search = '';
  url.hash = '';
  let file = KNOWN.get(url.href);
  if (!file && event.request.mode === 'navigate' && url.href === SCOPE) file = 'index.html';
  if (!file) return;
  event.respondWith(answer(event, file));
});
