// Keeps the site's files for a second visit and for no network. The lists below are written when
// the site is built (cmake/site_offline.cmake), so a new build is a new worker: the browser
// installs it beside the old one and it takes over once the page asks (web/page/offline.js), when
// the page has fetched all it will. Each build keeps its files in a cache of its own, named by
// the lists, and serves only from that one: a page never gets a mix of two builds.
const BUILD = '@QUILLON_SITE_BUILD@';
const CACHE = `quillon-${BUILD}`;
// Every file the page fetches to play, with its SHA-256; index.html stands for the site's root too.
const FILES = @QUILLON_SITE_FILES@;
// The music files of a site built around a song: the one the page played is kept, named in the
// query of this worker's address (service_worker.js?music=song.opus).
const MUSIC = @QUILLON_SITE_MUSIC_FILES@;

const played = new URL(location.href).searchParams.get('music');
const KEPT = Object.assign({}, FILES, played in MUSIC ? { [played]: MUSIC[played] } : {});

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Only the response of the built file is kept: a download of another build's file (a server
// half way through a deployment) fails the install, and the next visit tries again.
async function keep(cache, name) {
  const response = await fetch(new URL(name, registration.scope), { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const bytes = await response.arrayBuffer();
  if (await sha256(bytes) !== KEPT[name]) throw new Error(`${name}: not this build's file`);
  await cache.put(name, new Response(bytes, { headers: { 'Content-Type': response.headers.get('Content-Type') || '' } }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(Object.keys(KEPT).map((name) => keep(cache, name)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

// The old builds' caches go when this one takes over.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('quillon-') && name !== CACHE) await caches.delete(name);
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The kept file, when the cache still holds it as built; anything else from the network.
async function answer(request, name) {
  try {
    const cached = await (await caches.open(CACHE)).match(name);
    if (cached) {
      const bytes = await cached.arrayBuffer();
      if (await sha256(bytes) === KEPT[name]) return new Response(bytes, { headers: cached.headers });
    }
  } catch (error) {
    // a cache the browser took away or refuses: the network answers
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  // The page's own query (?t=, ?start=) is read by the page, not the server: one index.html.
  if (name in KEPT && (name === 'index.html' || url.search === '')) event.respondWith(answer(request, name));
});
