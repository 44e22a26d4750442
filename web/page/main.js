// The page around the show (quillon-demo.js and .wasm), its entry: reads the query, starts the
// parts, loads the show. The parts, a module each:
//   query.js      the address as the show's command line
//   page_state.js the page's state (loading, ready, playing, ended, error, shot)
//   show.js       the calls into the show
//   music.js      a site of music files: the first the browser plays, downloaded and decoded
//   track.js      a site with none: the default track, made in a Worker
//   samples.js    the music either brings, as the show plays it
//   audio.js      the AudioContext
//   clock.js      the play position the show reads
//   notices.js    what the viewer should know (no sound, the graphics lost), and the loading card
//   graphics.js   the WebGL context lost and given back
//   input.js      the click or tap that starts the show
//   controls.js   the bar over the live show
//   offline.js    the site kept for a second visit and for no network, once the page is ready
// window.quillonPage is what crosses between the show and the page: the show's calls into the
// page (from src/platform/web and src/page_main.cpp) and what tests and benches read.
import { audioContext, closeAudio, useAudioRate } from './audio.js';
import { clock } from './clock.js';
import { controls } from './controls.js';
import { watchGraphics } from './graphics.js';
import { listenForStart } from './input.js';
import { keepForOffline } from './offline.js';
import { setPageState } from './page_state.js';
import { showArguments } from './query.js';
import { madeFrames, songError, songFacts, songPieces } from './samples.js';

const MADE = document.body.dataset.music === 'made';
const element = (id) => document.getElementById(id);
const { args, shot } = showArguments(location.search);
document.body.dataset.mode = shot ? 'shot' : 'live';
// The music's bringer: only the one this site uses is fetched.
const source = MADE ? (await import('./track.js')).track : (await import('./music.js')).music;

let lastFatal = '';    // the last FATAL line the show printed
let showTime = 0;      // show time of the last frame drawn
let firstPictureAt = 0;

// The error on the page is the FATAL line the console shows; nothing keeps running after it.
function fail() {
  element('message').textContent = lastFatal || 'FATAL: PAGE: the show stopped (see the console)';
  source.halt();
  clock.stop();
  closeAudio();
  setPageState('error');
}

function failWith(line) {
  lastFatal = line;
  console.error(line);
  fail();
}

// Called by the show once its first picture is on the canvas: the music, begun downloading (or
// making) when the show's code had arrived (so as not to slow that on a slow line), is decoded
// now, or its first block waited for.
function loadMusic() {
  firstPictureAt = performance.now();
  if (MADE) return source.settle().then(() => songFacts() && useAudioRate(songFacts().sampleRate));
  return source.settle();
}

window.quillonPage = {
  setState(state) {
    setPageState(state);
    if (state === 'ready') keepForOffline(source.file);
  },
  fail,
  loadMusic,
  get showTime() { return showTime; },
  set showTime(seconds) { showTime = seconds; },
  controls: {
    addSection: (name, start, length) => controls.addSection(name, start, length),
    follow: (paused, muted) => controls.follow(showTime, paused, muted),
    get paused() { return controls.paused; },
    get muted() { return controls.muted; },
  },
  clock,
  get song() { return songFacts(); },
  get songError() { return songError(); },
  get audio() { return audioContext(); },
  // Read by the tests and benches.
  get pieces() { return songPieces(); },
  get madeFrames() { return madeFrames(); },
  get songFile() { return source.file; },
  get songPieces() { return source.pieces; },
  get silent() { return clock.silent; },
  get silentSince() { return clock.silentSince; },
  get clickedAt() { return clock.clickedAt; },
  get firstPictureAt() { return firstPictureAt; },
  get track() { return MADE ? source : null; },
  get music() { return MADE ? null : source; },
};
window.quillonShowTime = () => showTime;

// A fault in the show's WebAssembly out of any of its callbacks (a timer's, an animation frame's;
// WebKitGTK's faults now and then where the other engines never do) has stopped the show: said
// on the page, where it left the page as it was, loading or waiting for a click, with no word.
window.addEventListener('error', (event) => {
  if (event.error instanceof WebAssembly.RuntimeError) window.Module.onAbort(event.error.message || String(event.error));
});

if (!shot) {
  listenForStart();
  watchGraphics(element('canvas'));
  controls.listen();
}

window.Module = {
  arguments: args,
  canvas: element('canvas'),
  print(line) {
    if (line.startsWith('FATAL: ')) {
      lastFatal = line;
      console.error(line);
    } else {
      console.log(line);
    }
  },
  printErr(line) { console.error(line); },
  onRuntimeInitialized() {
    if (!shot) source.begin(failWith);
  },
  onAbort(what) {
    if (lastFatal) fail();
    else failWith(`FATAL: PAGE: the show stopped: ${what}`);
  },
};
const script = document.createElement('script');
script.src = 'quillon-demo.js';
script.onerror = () => failWith('FATAL: PAGE: [quillon-demo.js] could not be loaded');
document.body.appendChild(script);
