// The browser edition's service worker: after the first visit the site reads offline, as a
// CD did. The site's files are kept as one set, named by a digest of all their bytes: a page
// is served from one set only, so the files of two publishes never mix. Each start of the
// page (online) asks the server in the background whether the files changed (HEAD); when
// they did, it fetches the site afresh, and when its digest differs (a new publish), the new
// set is kept whole and serves the next start, and the old one goes.

const FILES = [
  'index.html', 'page.js', 'page.css', 'drive.js', 'exports.js', 'touch.js', 'reader.js',
  'reader.wasm', 'MIRL%23CD.EXE', 'manifest.webmanifest', 'music/music.worklet.js',
  'music/libopenmpt.worklet.js', 'zip/fflate.js', 'icons/mirlcd-32.png', 'icons/mirlcd-128.png',
  'icons/mirlcd-256.png',
];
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

// The whole site, with its digest; throws when a file cannot be had. `cache` is the
// browser's cache mode: at the first visit the files the page has just loaded may come from
// the browser's cache; later a changed site is fetched afresh.
async function fetchSite(cache) {
  const responses = await Promise.all(FILES.map(async (f) => {
    const r = await fetch(urlOf(f), { cache });
    if (!r.ok) throw new Error(`${f}: ${r.status}`);
    return r;
  }));
  const bodies = await Promise.all(responses.map((r) => r.clone().arrayBuffer()));
  const digests = await Promise.all(bodies.map((b) => crypto.subtle.digest('SHA-256', b)));
  const all = new Uint8Array(digests.length * 32);
  digests.forEach((d, i) => all.set(new Uint8Array(d), i * 32));
  return { version: hex(await crypto.subtle.digest('SHA-256', all)).slice(0, 16), responses };
}

// What the server says of the site's files without sending them (HEAD: each file's ETag or
// Last-Modified and length), or null when it does not say enough: a start fetches the whole
// site only when this changed.
async function siteSignature() {
  try {
    const heads = await Promise.all(FILES.map((f) => fetch(urlOf(f), { method: 'HEAD', cache: 'no-store' })));
    const parts = [];
    for (const r of heads) {
      const stamp = r.headers.get('etag') || r.headers.get('last-modified');
      const length = r.headers.get('content-length');
      if (!r.ok || !stamp || !length) return null;
      parts.push(stamp + ' ' + length);
    }
    return parts.join('\n');
  } catch (e) {
    return null;
  }
}

async function currentVersion() {
  const meta = await caches.open(CURRENT);
  const r = await meta.match(urlOf('.current'));
  return r ? r.text() : null;
}

// Fetches the site; keeps it when it is new, and tells the pages which set is the current
// one. The set in use before stays until the one before it is dropped, so that a page that
// started with it finds it still.
async function refresh(cache = 'no-cache') {
  const meta = await caches.open(CURRENT);
  const signature = await siteSignature();
  const known = await meta.match(urlOf('.signature'));
  let version = await currentVersion();
  if (!version || signature === null || !known || (await known.text()) !== signature) {
    const site = await fetchSite(cache);
    if (site.version !== version) await keep(site, version);
    version = site.version;
    if (signature !== null) await meta.put(urlOf('.signature'), new Response(signature));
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
