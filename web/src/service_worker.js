// The playground offline: on install, every file of the page (the list and
// the version are written in by build.mjs) goes into a cache of this version;
// requests for them are answered from it, so that after one visit the page
// opens and runs with no network. A new build is a new worker: it fills its
// own cache, takes over at once and removes the older caches, so the next
// visit gets the new page.
/* global PRECACHE, VERSION */
const CACHE = `trevalo-hriste-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the network, never from the browser's HTTP cache.
    await cache.addAll(PRECACHE.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('trevalo-hriste-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  // An exercise from elsewhere and anything else not ours goes to the network.
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself whatever its query (?ukol=) and fragment.
    const cached = request.mode === 'navigate'
      ? await cache.match(request, { ignoreSearch: true }) ?? await cache.match('./')
      : await cache.match(request);
    return cached ?? fetch(request);
  })());
});
