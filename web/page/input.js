// The click or tap that starts the show: browsers start audio and full screen only inside such a
// gesture. Full screen turns a phone sideways where the browser lets it.
import { audioContext } from './audio.js';
import { clock } from './clock.js';
import { pageState } from './page_state.js';
import { show } from './show.js';

const element = (id) => document.getElementById(id);

export function enterFullscreen() {
  const root = document.documentElement;
  if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
}

function play() {
  if (pageState() !== 'ready' && pageState() !== 'ended') return;
  clock.clicked();
  // Even when running: the end of the show before asked to suspend it, which may not be done.
  audioContext().resume().catch(() => {});
  enterFullscreen();
  // An error thrown out of the show's start (a fault in its WebAssembly) would otherwise leave the
  // start card up, unanswered, with the music's context running: the show has stopped.
  try {
    show.play();
  } catch (error) {
    window.Module.onAbort(`while starting: ${error.message || error}`);
  }
}

// In full screen a phone shows the show sideways, where the browser lets the page turn it; one
// that refuses or cannot keeps the box. Asked on every entry: the click, the bar's button and
// the show's F key all come here.
function turnSideways() {
  try {
    const orientation = screen.orientation;
    if (!orientation || typeof orientation.lock !== 'function') return;
    Promise.resolve(orientation.lock('landscape')).catch(() => {});
  } catch (error) {
    // an old lock that throws instead of rejecting: the show plays on upright
  }
}

// A gesture while the system holds the audio asks for it back.
function gesture() {
  const audio = audioContext();
  if (pageState() === 'playing' && !clock.silent && audio.state !== 'running') audio.resume().catch(() => {});
}

export function listenForStart() {
  for (const id of ['start', 'again']) {
    element(id).addEventListener('click', play);
    // A tap starts the show at once; the click a browser makes of it afterwards is not needed.
    element(id).addEventListener('touchend', (event) => {
      event.preventDefault();
      play();
    });
  }
  for (const kind of ['click', 'touchend', 'keydown']) window.addEventListener(kind, gesture);
  document.addEventListener('fullscreenchange', () => { if (document.fullscreenElement) turnSideways(); });
}
