// The page's AudioContext: made at the music's rate (0: the output's own) and made anew only
// when that rate changes; a context that plays nothing for decoding a file of a known rate.
// A browser's first AudioContext opens its audio output, which took Chromium a fifth to a third
// of a second of the page's main thread here (it starts its audio service and waits for it).
// Asking for the media devices starts that service without waiting, so it is asked for as the
// page starts and the context is made once it has answered: in milliseconds, off the load's way.
const OUTPUT_WAIT_LIMIT = 1000;  // ms the context waits for the devices' answer at most
const devices = navigator.mediaDevices;  // only in a secure context
const outputOpened = Promise.race([
  devices && devices.enumerateDevices ? devices.enumerateDevices().catch(() => {}) : Promise.resolve(),
  new Promise((resolve) => setTimeout(resolve, OUTPUT_WAIT_LIMIT)),
]);
let context = null;
let contextRate = -1;  // the rate it was asked for

export const audioContext = () => context;

// The context at that sample rate, made anew only when it changes, once the output is open.
export async function useAudioRate(rate) {
  await outputOpened;
  if (context && contextRate === rate) return;
  closeAudio();
  contextRate = rate;
  try {
    context = rate ? new AudioContext({ sampleRate: rate }) : new AudioContext();
  } catch (error) {
    context = new AudioContext();  // a browser refusing the rate resamples on decode instead
  }
}

// A context to decode a file of that rate with (0: the output's own). A known rate needs no
// audio output: a context that plays nothing decodes at once.
export async function decodingContext(rate) {
  if (rate) return new OfflineAudioContext(2, 1, rate);
  await useAudioRate(0);
  return context;
}

export function closeAudio() {
  if (context) context.close().catch(() => {});
}
