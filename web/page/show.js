// The calls into the show's WebAssembly module (quillon-demo.js, whose loader reads the global
// Module): the same steps as the show's keys.
export const show = {
  play: () => window.Module._QuillonPlay(),
  seek: (seconds) => window.Module._QuillonSeek(seconds),
  setPaused: (paused) => window.Module._QuillonSetPaused(paused ? 1 : 0),
  setMuted: (muted) => window.Module._QuillonSetMuted(muted ? 1 : 0),
};
