// The page's AudioContext: made at the music's rate (0: the output's own) and made anew only
// when that rate changes; a context that plays nothing for decoding a file of a known rate.
let context = null;
let contextRate = -1;  // the rate it was asked for

export const audioContext = () => context;

// The context at that sample rate, made anew only when it changes.
export function useAudioRate(rate) {
  if (context && contextRate === rate) return;
  if (context) context.close().catch(() => {});
  contextRate = rate;
  try {
    context = rate ? new AudioContext({ sampleRate: rate }) : new AudioContext();
  } catch (error) {
    context = new AudioContext();  // a browser refusing the rate resamples on decode instead
  }
}

// A context to decode a file of that rate with (0: the output's own). A known rate needs no
// audio output: a context that plays nothing decodes at once, while opening the output (a
// fifth of a second in a browser's first page here) waits until the first picture is up.
export function decodingContext(rate) {
  if (rate) return new OfflineAudioContext(2, 1, rate);
  useAudioRate(0);
  return context;
}

export function closeAudio() {
  if (context) context.close().catch(() => {});
}
