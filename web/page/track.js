// A site with no music files (body data-music="made"): the default track, made in a Worker
// (track_worker.js) in blocks of 16-bit stereo, each converted there and copied here into one
// AudioBuffer a block, at the track's rate (the context is made at that rate, so nothing is
// resampled before the output). The song is there with the first block; the clock schedules
// the rest as it comes. A Worker or module that fails to load before the first block leaves the
// song's error for the show's FATAL line; after it, the page fails with its own.
import { clock } from './clock.js';
import { httpStatus } from './http_status.js';
import { showProgress } from './notices.js';
import { pageState } from './page_state.js';
import { addSongPiece, madeFrames, setSongError, songFacts } from './samples.js';

// The Worker that makes the default track; its module is track_worker.wasm beside it.
const TRACK_WORKER = 'track_worker.js';
// Tries at making the track from one frame: faults with no frame made between them, after
// which the fault is the page's failure. A fault further on is a new frame's first try.
const TRACK_TRIES = 3;

export const track = {
  file: '',   // the song comes from no file
  pieces: 0,  // nor from one decoded in pieces
  worker: null, facts: null, firstBlock: null, settled: null, failed: false, messages: 0, tries: 1, triesFrom: 0,
  onFatal: null, download: new AbortController(),
  begunAt: 0, firstBlockAt: 0, doneAt: 0, workerStartMs: 0, workerFirstBlockMs: 0, workerSeconds: 0, longestTakeMs: 0,
  // onFatal(line) fails the page with the line, for a failure after the first block.
  begin(onFatal) {
    this.onFatal = onFatal;
    this.begunAt = performance.now();
    this.firstBlock = new Promise((resolve) => { this.settled = resolve; });
    this.startWorker();
  },
  // Settles once the first block is in or the track is known not to come.
  settle() {
    return this.firstBlock;
  },
  // A Worker after the first posts only the frames the page does not hold yet.
  startWorker() {
    try {
      this.worker = new Worker(TRACK_WORKER, { name: `from ${madeFrames()}` });
    } catch (error) {
      this.fail(TRACK_WORKER, `the browser refused to start it: ${error.message || error}`);
      return;
    }
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      if (this.messages) this.fail(TRACK_WORKER, event.message || 'the Worker stopped');
      else this.whyNotLoaded().then((cause) => this.fail(TRACK_WORKER, cause));
    };
  },
  // A Worker whose script does not load says only that it failed: the file itself tells why.
  async whyNotLoaded() {
    try {
      const response = await fetch(TRACK_WORKER, { cache: 'no-store', signal: this.download.signal });
      if (!response.ok) return httpStatus(response);
      const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
      if (!/javascript|ecmascript/.test(type)) return `served as ${type || 'no type'}, not JavaScript`;
      return 'the browser refused to run it';
    } catch (error) {
      return `could not be downloaded: ${error.message || error}`;
    }
  },
  receive(message) {
    this.messages++;
    if (this.failed) return;
    if (message.kind === 'start') {
      this.facts = { length: message.frames, sampleRate: message.rate, numberOfChannels: message.channels,
                     duration: message.frames / message.rate };
    } else if (message.kind === 'block') {
      this.add(message);
    } else if (message.kind === 'done') {
      this.doneAt = performance.now();
      this.workerStartMs = message.startMs;
      this.workerFirstBlockMs = message.firstBlockMs;
      this.workerSeconds = message.seconds;
      const seconds = this.facts.duration;
      console.log(`INFO: TRACK: ${seconds.toFixed(3)} s made in a Worker in ${message.seconds.toFixed(2)} s ` +
                  `(${(seconds / message.seconds).toFixed(1)} times real time), its first block after ` +
                  `${message.firstBlockMs.toFixed(1)} ms (${message.startMs.toFixed(1)} ms of it readying the synth), in the page ${(this.firstBlockAt - this.begunAt).toFixed(0)} ms ` +
                  `after the Worker was asked for; the longest block took ${this.longestTakeMs.toFixed(2)} ms to take in`);
      this.stop();
    } else if (message.kind === 'fault' && this.tryAgain()) {
      console.warn(`WARNING: TRACK: [${message.file}] ${message.cause}: making the track again ` +
                   `from frame ${madeFrames()} (try ${this.tries} of ${TRACK_TRIES})`);
      this.stop();
      this.startWorker();
    } else if (message.kind === 'error' || message.kind === 'fault') {
      this.fail(message.file, message.cause);
    }
  },
  // After a fault: whether another try is left at the frame the page has reached.
  tryAgain() {
    if (madeFrames() > this.triesFrom) {
      this.triesFrom = madeFrames();
      this.tries = 1;
    }
    if (this.tries >= TRACK_TRIES) return false;
    this.tries++;
    return true;
  },
  // One block into an AudioBuffer, a copy of each channel.
  add({ start, frames, planes }) {
    const begun = performance.now();
    const { numberOfChannels: channels, sampleRate } = this.facts;
    const buffer = new AudioBuffer({ length: frames, numberOfChannels: channels, sampleRate });
    for (let c = 0; c < channels; c++) buffer.copyToChannel(planes[c], c);
    const first = !songFacts();
    addSongPiece(this.facts, start, buffer);
    if (first) {
      this.firstBlockAt = performance.now();
      this.settled();
    }
    if (pageState() === 'loading') showProgress(madeFrames() / this.facts.length, 'making the music…');
    clock.feed();
    this.longestTakeMs = Math.max(this.longestTakeMs, performance.now() - begun);
  },
  fail(file, cause) {
    if (this.failed) return;
    this.failed = true;
    this.stop();
    const why = `[${file}] ${cause}`;
    console.warn(`WARNING: PAGE: ${why}`);
    if (!songFacts()) {
      setSongError(why);
      this.settled();
      return;
    }
    this.onFatal(`FATAL: TRACK: ${why}`);
  },
  stop() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
  },
  // The page failed: nothing more is made or downloaded.
  halt() {
    this.download.abort();
    this.stop();
  },
};
