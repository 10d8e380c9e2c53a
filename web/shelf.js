// The service worker of a run's shelf (the page that lists the issues of a run, each in a
// folder of its own): the shelf reads offline as its issues do. Each issue keeps its own
// files with its own worker (offline.js in its folder, whose narrower scope wins there);
// this one keeps the shelf's page, its style sheet, its manifest and the pictures they
// name. Online every request goes to the server first and what it answers is kept, so a
// new publish shows at once; offline the kept answer is given.

const SCOPE = self.registration.scope;
const CACHE = 'mirlcd-shelf ' + SCOPE;

// The shelf's own files: the page, and what it and its manifest link below the scope
// (the issues' folders themselves are their workers' to keep).
async function shelfFiles() {
  const files = new Set([SCOPE, new URL('index.html', SCOPE).href]);
  const page = await (await fetch(SCOPE, { cache: 'no-cache' })).text();
  for (const m of page.matchAll(/(?:src|href)="([^"#?]+)"/g)) {
    const url = new URL(m[1], SCOPE);
    if (url.href.startsWith(SCOPE) && !url.pathname.endsWith('/') && !url.pathname.endsWith('/index.html')) {
      files.add(url.href);
    }
  }
  const manifest = [...files].find((f) => f.endsWith('.webmanifest'));
  if (manifest) {
    try {
      const m = await (await fetch(manifest, { cache: 'no-cache' })).json();
      for (const icon of m.icons || []) files.add(new URL(icon.src, manifest).href);
    } catch (e) {
      // A shelf without a readable manifest still reads offline.
    }
  }
  return [...files];
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(await shelfFiles());
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

async function answer(request, key) {
  const cache = await caches.open(CACHE);
  try {
    const fresh = await fetch(request, { cache: 'no-cache' });
    if (fresh.ok) await cache.put(key, fresh.clone());
    return fresh;
  } catch (e) {
    const kept = await cache.match(key);
    if (kept) return kept;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  url.search = '';
  url.hash = '';
  const key = url.href;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // Only the shelf's own files: anything else (an issue not yet visited) goes its way.
    if (!(await cache.match(key))) return fetch(event.request);
    return answer(event.request, key);
  })());
});
