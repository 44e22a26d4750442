// The page's Worker (track_worker.js, with the module built from src/track/track_worker.cpp):
// makes the default track in time order and posts it to the page a block at a time, each block
// as one Float32Array a channel (each 16-bit sample v as v / 32768, exact), handed over, not
// copied: the page's thread only copies them into an AudioBuffer. Messages, in order:
//   { kind: 'start', frames, rate, channels }            the whole track's facts, before any block
//   { kind: 'block', start, frames, planes }             frames [start, start + frames)
//   { kind: 'done', frames, startMs, firstBlockMs, seconds }  the whole track made, and how fast
//   { kind: 'error', file, cause }                       the module could not be loaded
//   { kind: 'fault', file, cause }                       the module stopped while making the track
// A Worker named 'from N' makes the track from its start as any other but posts blocks only from
// frame N on: the page, which already holds the frames before N, starts it after a fault.
// The WebAssembly is fetched here rather than by the loader, so a failure names its cause.
'use strict';
const TRACK_WASM = 'track_worker.wasm';
// Half a second: the page copies each block on its main thread, into an AudioBuffer whose memory
// is touched for the first time, about 1 ms here (4 s blocks took 5 to 16 ms).
const BLOCK_FRAMES = 22050;
const POST_FROM = Number((/^from (\d+)$/.exec(self.name || '') || [])[1] || 0);
let trackFailed = false;

const failTrack = (file, cause, kind = 'error') => {
  if (trackFailed) return;
  trackFailed = true;
  postMessage({ kind, file, cause });
};

Module.instantiateWasm = (imports, receiveInstance) => {
  if (typeof WebAssembly !== 'object') {
    failTrack(TRACK_WASM, 'this browser runs no WebAssembly');
    return {};
  }
  (async () => {
    let response;
    try {
      response = await fetch(TRACK_WASM);
    } catch (error) {
      throw new Error(`could not be downloaded: ${error.message || error}`);
    }
    if (!response.ok) throw new Error(`HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''}`);
    // Compiled as it arrives, which needs the server to say what it is.
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    if (type !== 'application/wasm') throw new Error(`served as ${type || 'no type'}, not application/wasm`);
    let result;
    try {
      result = await WebAssembly.instantiateStreaming(response, imports);
    } catch (error) {
      throw new Error(`the browser cannot run it: ${error.message || error}`);
    }
    receiveInstance(result.instance, result.module);
  })().catch((error) => failTrack(TRACK_WASM, error.message || String(error)));
  return {};
};

Module.onAbort = (what) => failTrack(TRACK_WASM, `the track stopped: ${what}`);

Module.onRuntimeInitialized = () => {
  try {
    makeTrack();
  } catch (error) {
    // Some engines' WebAssembly faults now and then where others never do: the page may try again.
    failTrack(TRACK_WASM, error.message || String(error), 'fault');
  }
};

function makeTrack() {
  const begun = performance.now();
  const frames = Module._TrackWorkerStart();
  const startMs = performance.now() - begun;
  const channels = Module._TrackWorkerChannels();
  postMessage({ kind: 'start', frames, rate: Module._TrackWorkerRate(), channels });
  let made = 0, firstBlockMs = 0;
  while (made < frames) {
    const count = Module._TrackWorkerMake(BLOCK_FRAMES);
    if (count <= 0) {
      failTrack(TRACK_WASM, `the track ended at frame ${made} of ${frames}`);
      return;
    }
    const skipped = Math.min(count, Math.max(0, POST_FROM - made));
    if (skipped < count) {
      // The heap may have grown: its view is taken anew after every block.
      const at = (Module._TrackWorkerBlock() >> 1) + skipped * channels;
      const planes = [];
      for (let c = 0; c < channels; c++) {
        const plane = new Float32Array(count - skipped);
        for (let i = 0, j = at + c; i < plane.length; i++, j += channels) plane[i] = HEAP16[j] / 32768;
        planes.push(plane);
      }
      if (!firstBlockMs) firstBlockMs = performance.now() - begun;
      postMessage({ kind: 'block', start: made + skipped, frames: count - skipped, planes }, planes.map((plane) => plane.buffer));
    }
    made += count;
  }
  postMessage({ kind: 'done', frames: made, startMs, firstBlockMs, seconds: (performance.now() - begun) / 1000 });
}
