// The site kept for a second visit and for no network by service_worker.js, registered once the
// page is ready, so it never competes with the load. A new build's worker waits while an older
// one serves this page and is asked to take over only once the song is whole: until then the page
// may still fetch (a track Worker made again after a fault), and each fetch must come from the
// build the page came from. Without service workers (an old browser, file://, private modes that
// refuse them) nothing is kept and the page plays from the network.
import { madeFrames, songFacts } from './samples.js';

const WORKER = 'service_worker.js';
let asked = false;

const songWhole = () => songFacts() && madeFrames() >= songFacts().length;

function takeOverWhenWhole(registration) {
  const whenWhole = () => {
    if (!songWhole()) setTimeout(whenWhole, 1000);
    else if (registration.waiting) registration.waiting.postMessage('take over');
  };
  const watch = (worker) => {
    if (worker) worker.addEventListener('statechange', () => { if (worker.state === 'installed') whenWhole(); });
  };
  watch(registration.installing);
  registration.addEventListener('updatefound', () => watch(registration.installing));
  whenWhole();
}

// musicFile: on a site of music files, the one the page played, the only one kept.
export function keepForOffline(musicFile) {
  if (asked) return;
  asked = true;
  try {
    const workers = navigator.serviceWorker;
    if (!workers || !window.isSecureContext) return;
    const address = musicFile ? `${WORKER}?music=${encodeURIComponent(musicFile)}` : WORKER;
    workers.register(address).then(takeOverWhenWhole, (error) => {
      console.log(`INFO: PAGE: not kept for offline: ${error.message || error}`);
    });
  } catch (error) {
    // a browser that throws instead of refusing: the page plays from the network
  }
}
