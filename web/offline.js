// The browser edition's service worker: after the first visit the site reads offline, as a
// CD did. Each issue's folder has a one-line offline.js that loads this file from its asset
// set. `mirlpack publish --web` writes site.sha256 in the folder: the SHA-256 of each
// of the files and of each file of its asset set (as sha256sum writes them, the set's
// files as the folder reaches them, "../assets.DIGEST/page.js"). The site's files are kept as
// one set per publish, named by the digest of that list: each start of the page (online)
// fetches site.sha256 past every cache and, when it differs from the kept set's (a new
// publish, even one in the same second with files of the same lengths), fetches the site
// afresh, checks every file against its digest (a file a cache kept from before is fetched
// again), keeps the new set whole for the next start and drops the old one.
//
// A page is served from one set only, so the files of two publishes never mix: the set a
// page started with is written down in Cache Storage beside the sets, so that it holds even
// when the browser has stopped the idle worker and started it again. The asset set's files
// are named by their content besides (a page's own index.html names its set's folder).
//
// The music (the worklet and libopenmpt, the site's largest file) is fetched only when the
// program plays music: it is kept with the page's set once it has been fetched and found to be
// the publish's, not before.

const DIGESTS = 'site.sha256';
const WORKER = 'offline.js';
// Several sites may share an origin (a shelf of issues): each keeps its own sets.
const SCOPE = self.registration.scope;
const PREFIX = 'mirlcd ' + SCOPE + ' ';
const CURRENT = PREFIX + 'current';   // the current set's name, and the set of each page
const urlOf = (file) => new URL(file, SCOPE).href;

// What a file of site.sha256 is to the worker, by its name inside the asset set (or in the
// issue's folder): kept with every set, kept once fetched, or not kept (the worker itself,
// the licences, the scripts the page does not load).
const SET_FOLDER = /^(\.\.\/)?assets\.[0-9a-f]+\//;
function kindOf(name) {
  const own = name.replace(SET_FOLDER, '');
  if (name === DIGESTS || own === WORKER || own.endsWith('LICENSE')) return 'none';
  if (own === 'music/music.worklet.js' || own === 'music/libopenmpt.worklet.js') return 'fetched';
  if (own.startsWith('music/')) return 'none';
  return 'always';
}

// Which set each page is being served from, as far as this run of the worker knows.
const pinned = new Map();
const pinUrl = (clientId) => urlOf('.pin/' + encodeURIComponent(clientId));

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
}
const sha256 = async (buffer) => hex(await crypto.subtle.digest('SHA-256', buffer));

// site.sha256 as a map from each file's address to its digest and kind.
function parseSums(text) {
  const sums = new Map();
  for (const line of text.split('\n')) {
    const m = /^([0-9a-f]{64}) [ *](.+)$/.exec(line);
    if (!m) continue;
    const url = new URL(m[2].split('/').map(encodeURIComponent).join('/'), SCOPE);
    sums.set(url.href, { digest: m[1], kind: kindOf(m[2]) });
  }
  return sums;
}

// The publish on the server: its version (a digest of site.sha256), its text and each
// file's digest by address, or null when the server has no site.sha256 (or cannot be
// reached).
async function published() {
  try {
    const r = await fetch(urlOf(DIGESTS), { cache: 'no-store' });
    if (!r.ok) return null;
    const text = await r.text();
    return { version: (await sha256(new TextEncoder().encode(text))).slice(0, 16), text, sums: parseSums(text) };
  } catch (e) {
    return null;
  }
}

// The files of a publish kept with every set, with their digests; throws when a file cannot
// be had, or when it is not the publish's even fetched past the browser's cache (a publish
// under way: the next start tries again). `cache` is the browser's cache mode: at the first
// visit the files the page has just loaded may come from the browser's cache.
async function fetchSite(cache, publish) {
  const one = async (url, mode) => {
    const r = await fetch(url, { cache: mode });
    if (!r.ok) throw new Error(`${url}: ${r.status}`);
    const body = await r.clone().arrayBuffer();
    return { r, digest: await sha256(body) };
  };
  const wanted = [...publish.sums].filter(([, s]) => s.kind === 'always');
  const got = await Promise.all(wanted.map(async ([url, { digest }]) => {
    let file = await one(url, cache);
    if (file.digest !== digest) file = await one(url, 'reload');
    if (file.digest !== digest) throw new Error(`${url} is not the publish's (a publish under way?)`);
    return [url, file.r];
  }));
  return { version: publish.version, text: publish.text, responses: got };
}

async function meta() {
  return caches.open(CURRENT);
}

async function currentVersion() {
  const r = await (await meta()).match(urlOf('.current'));
  return r ? r.text() : null;
}

// The set the page `clientId` started with, or null.
async function pinOf(clientId) {
  if (!clientId) return null;
  if (pinned.has(clientId)) return pinned.get(clientId);
  const r = await (await meta()).match(pinUrl(clientId));
  const version = r ? await r.text() : null;
  if (version) pinned.set(clientId, version);
  return version;
}

async function pin(clientId, version) {
  pinned.set(clientId, version);
  await (await meta()).put(pinUrl(clientId), new Response(version));
}

// The sets the open pages started with; the pins of pages that have gone are forgotten.
async function livePins() {
  const store = await meta();
  const versions = new Set();
  for (const request of await store.keys()) {
    if (!request.url.startsWith(urlOf('.pin/'))) continue;
    const id = decodeURIComponent(request.url.slice(urlOf('.pin/').length));
    if (await self.clients.get(id)) {
      versions.add(await (await store.match(request)).text());
    } else {
      await store.delete(request);
      pinned.delete(id);
    }
  }
  return versions;
}

// Fetches the site when the publish is not the kept one; keeps it, and tells the pages which
// set is the current one. Without site.sha256 nothing is kept: the pages are served from the
// network.
async function refresh(cache = 'no-cache') {
  const publish = await published();
  let version = await currentVersion();
  if (publish && publish.version !== version) {
    const site = await fetchSite(cache, publish);
    await keep(site, version);
    version = site.version;
  } else {
    await livePins();
  }
  for (const client of await self.clients.matchAll({ includeUncontrolled: true })) {
    client.postMessage({ type: 'kept', version });
  }
  return version;
}

// Keeps the new set and makes it the current one; drops every other set but the one current
// before and those that open pages started with, and forgets the pages that have gone.
async function keep(site, before) {
  const cache = await caches.open(PREFIX + site.version);
  await Promise.all(site.responses.map(([url, r]) => cache.put(url, r)));
  await cache.put(urlOf(DIGESTS), new Response(site.text));
  await (await meta()).put(urlOf('.current'), new Response(site.version));
  const wanted = new Set([PREFIX + site.version, PREFIX + before, CURRENT]);
  for (const version of await livePins()) wanted.add(PREFIX + version);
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

// A file the set keeps once fetched: fetched, and kept when it is the publish's.
async function fetchAndKeep(request, url, cache) {
  const response = await fetch(request);
  const sums = await cache.match(urlOf(DIGESTS));
  const wanted = sums && parseSums(await sums.text()).get(url);
  if (response.ok && wanted && wanted.kind === 'fetched') {
    const body = await response.clone().arrayBuffer();
    if ((await sha256(body)) === wanted.digest) await cache.put(url, response.clone());
  }
  return response;
}

async function answer(event, url) {
  // A start takes the current set; the page's own requests the set it started with (a
  // navigation's clientId is the page it leaves).
  const navigation = event.request.mode === 'navigate';
  let version = navigation ? null : await pinOf(event.clientId);
  if (!version) version = await currentVersion();
  if (navigation) {
    if (event.resultingClientId && version) event.waitUntil(pin(event.resultingClientId, version));
    // The next start gets a new publish, if there is one.
    event.waitUntil(refresh().catch(() => {}));
  }
  if (version) {
    const cache = await caches.open(PREFIX + version);
    const kept = await cache.match(url);
    if (kept) return kept;
    if (!navigation) {
      try {
        return await fetchAndKeep(event.request, url, cache);
      } catch (e) {
        // Offline: a file of this folder that the kept publish does not have is not there
        // (a site with no issue of its own has no MIRL#CD.EXE: the page then offers the
        // reader's own issues).
        const sums = await cache.match(urlOf(DIGESTS));
        if (url.startsWith(SCOPE) && sums && !parseSums(await sums.text()).has(url)) {
          return new Response('not found', { status: 404, headers: { 'content-type': 'text/plain' } });
        }
        throw e;
      }
    }
  }
  return fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  url.search = '';
  url.hash = '';
  if (url.origin !== self.location.origin) return;
  if (event.request.mode === 'navigate') {
    // The page, at the folder's address or by its name.
    if (url.href !== SCOPE && url.href !== urlOf('index.html')) return;
    event.respondWith(answer(event, urlOf('index.html')));
    return;
  }
  event.respondWith(answer(event, url.href));
});
