// A site of music files (body data-music="files"): picks the first music file the browser can
// play, fetches it with progress and decodes it, Ogg Opus in pieces as it arrives
// (opus_pieces.js), into the song the show plays.
import { decodingContext, useAudioRate } from './audio.js';
import { showProgress, showProgressText } from './notices.js';
import * as OpusPieces from './opus_pieces.js';
import { setSongError, setWholeSong } from './samples.js';
import { httpStatus } from './http_status.js';

// Tried in this order, each only when the browser says it can play it: the compressed files
// are a tenth of the WAV, which comes last for a browser that plays neither. Opus always
// decodes at 48 kHz: the audio context is made at that rate for it, so decoding does not
// resample (the output does, as it plays, for next to nothing); the others take the output's.
const MUSIC_FILES = [
  { file: 'song.opus', type: 'audio/ogg; codecs=opus', rate: 48000, pieces: true },
  { file: 'song.m4a', type: 'audio/mp4; codecs="mp4a.40.2"', rate: 0, pieces: false },
  { file: 'song.wav', type: 'audio/wav', rate: 0, pieces: false },
];
// Ogg Opus is decoded in pieces of this many seconds as it arrives: when its download ends,
// one piece is left to decode, not the whole song.
const PIECE_SECONDS = 10;

export const music = {
  file: '',    // the file the song came from
  pieces: 0,   // the pieces it was decoded in as it arrived (0: decoded whole)
  download: new AbortController(),  // stops the download when the page fails first
  early: null,  // the first file's download and decoding, begun before the first picture
  // The files this browser says it can play, in order.
  playable() {
    const probe = document.createElement('audio');
    return MUSIC_FILES.filter(({ type }) => probe.canPlayType(type) !== '');
  },
  // The file's bytes; onChunk, when given, sees each part as it arrives and then (empty, true) at the end.
  async fetchWithProgress(file, onChunk) {
    const response = await fetch(file, { signal: this.download.signal });
    if (!response.ok) throw new Error(httpStatus(response));
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let loaded = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      loaded += value.length;
      if (onChunk) onChunk(value, false);
      showProgress(total ? loaded / total : 1, total ? `${(loaded / 1e6).toFixed(1)} of ${(total / 1e6).toFixed(1)} MB`
                                                   : `${(loaded / 1e6).toFixed(1)} MB`);
    }
    if (onChunk) onChunk(new Uint8Array(0), true);
    const bytes = new Uint8Array(loaded);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  },
  // The file downloaded and decoded at its rate: { size, song, pieces }. Anything unexpected
  // in the pieces (a malformed file, a piece decoding short) falls back on decoding the whole
  // file, which gives the browser's own cause if it fails too.
  async fetchAndDecode({ file, rate, pieces }) {
    let decoder = null;
    const context = () => decoder || (decoder = decodingContext(rate));
    let cutter = pieces && rate === OpusPieces.RATE ? new OpusPieces.Cutter(PIECE_SECONDS * OpusPieces.RATE) : null;
    const cut = [], decoding = [];
    const bytes = await this.fetchWithProgress(file, (chunk, last) => {
      if (!cutter) return;
      try {
        for (const piece of cutter.push(chunk, last)) {
          cut.push(piece);
          const decoded = context().then((decoder) => decoder.decodeAudioData(piece.bytes.buffer));
          decoded.catch(() => {});  // met below, or left behind with the pieces
          decoding.push(decoded);
        }
      } catch (error) {
        console.warn(`WARNING: PAGE: [${file}] decoded whole: ${error.message || error}`);
        cutter = null;
      }
    });
    showProgressText('decoding the music…');
    if (cutter && cut.length) {
      try {
        const song = OpusPieces.joinDecoded(await context(), cut, await Promise.all(decoding));
        if (song) return { size: bytes.length, song, pieces: cut.length };
        console.warn(`WARNING: PAGE: [${file}] decoded whole: a piece decoded short`);
      } catch (error) {
        console.warn(`WARNING: PAGE: [${file}] decoded whole: ${error.message || error}`);
      }
    }
    try {
      return { size: bytes.length, song: await (await context()).decodeAudioData(bytes.buffer), pieces: 0 };
    } catch (error) {
      throw new Error(`the browser cannot decode it: ${error.message || error}`);
    }
  },
  // Begins the download of the first file the browser can play, once the show's code is in
  // (so as not to slow that on a slow line).
  begin() {
    const [first] = this.playable();
    if (!first) return;
    this.early = { file: first.file, result: this.fetchAndDecode(first) };
    this.early.result.catch(() => {});  // its failure is met in load()
  },
  // Each playable file in turn until one downloads and decodes. The song's error names every
  // file tried, files failing for the same cause together, so the one line stays short.
  async load() {
    const causes = new Map();  // cause -> files
    for (const entry of this.playable()) {
      const { file, rate } = entry;
      try {
        await useAudioRate(rate);
        const early = this.early && this.early.file === file;
        if (!early) showProgressText('loading the music…');
        const { size, song, pieces } = await (early ? this.early.result : this.fetchAndDecode(entry));
        setWholeSong(song);
        Object.assign(this, { file, pieces });
        console.log(`INFO: PAGE: [${file}] ${size} bytes, ${song.duration.toFixed(3)} s at ${song.sampleRate} Hz` +
                    (pieces ? `, decoded in ${pieces} pieces as it arrived` : ''));
        return;
      } catch (error) {
        if (this.download.signal.aborted) throw error;
        const cause = error.message || String(error);
        console.warn(`WARNING: PAGE: [${file}] ${cause}`);
        causes.set(cause, [...(causes.get(cause) || []), file]);
      }
    }
    setSongError(causes.size ? [...causes].map(([cause, files]) => `[${files.join(', ')}] ${cause}`).join('; ')
                             : 'this browser plays none of the music files');
  },
  // Settles once the song is decoded or known not to be.
  settle() {
    return this.load().catch((error) => setSongError(error.message || String(error)));
  },
  // The page failed: nothing more is downloaded.
  halt() {
    this.download.abort();
  },
};
