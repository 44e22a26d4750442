// The play position the show reads. With sound: the AudioContext's time since the music
// started, plus where it started. That time moves in steps of a few milliseconds; between steps
// the page's clock carries it on, at most MAX_GLIDE past the last step, and it never goes back.
// While the context is not running (starting, or taken by the system: a call, another app) the
// position holds, and the time held is kept so the show's length is counted without it. When the
// context has not started AUDIO_START_LIMIT seconds after the click, the show goes on silently in
// real time, as the desktop does without a sound card.
// The music plays as one buffer source per piece of the song, each scheduled at its exact sample
// time after the first, SCHEDULE_AHEAD seconds ahead, as the pieces come. Where the music is not
// made yet (a seek ahead of the Worker, or pieces late), the position holds as for a held context
// until it is, and plays on from there.
import { audioContext } from './audio.js';
import { setNotice } from './notices.js';
import { madeFrames, madeSeconds, songFacts, songPieces } from './samples.js';

// Seconds from scheduling the music to its first sample: the pieces after it are scheduled at
// exact sample times from there, which must not have passed when the first is started.
const START_LEAD = 0.025;
// Seconds of music scheduled ahead of the audio clock: a seek starts only those pieces' sources.
// Each source's end schedules more, so a hidden page, which gets no animation frames, plays on.
const SCHEDULE_AHEAD = 6;
const MAX_GLIDE = 0.05;       // seconds the clock may run ahead of the audio clock's last step
const AUDIO_START_LIMIT = 3;  // seconds after the click before the show plays without sound
const now = () => performance.now() / 1000;

export const clock = {
  sources: [], playing: false, waiting: false, first: 0, next: 0, nextPiece: 0,
  startContext: 0, offset: 0, lastRaw: -1, lastRawAt: 0, reported: 0,
  ran: false, silentZero: 0, heldSince: -1, held: 0, volume: 1, gain: null,
  clickedAt: 0,     // when the last click or tap started the show
  silent: false,    // the audio never started: the show plays on a real-time clock
  silentSince: 0,   // when it began to
  // The click or tap that starts the show: the audio has AUDIO_START_LIMIT from here.
  clicked() {
    this.clickedAt = now();
  },
  start(offset) {
    this.stop();
    Object.assign(this, { offset, lastRaw: -1, reported: offset, ran: false, heldSince: -1, held: 0 });
    if (this.silent) {
      this.silentZero = now();
      return;
    }
    this.playing = true;
    this.playFrom(offset);
  },
  // Plays the music from that position as soon as it is made.
  playFrom(offset) {
    const song = songFacts();
    this.offset = offset;
    this.first = Math.min(Math.round(offset * song.sampleRate), song.length);
    this.next = this.first;
    this.nextPiece = 0;
    this.waiting = true;
    this.feed();
  },
  // Schedules the pieces made and not yet scheduled, up to SCHEDULE_AHEAD: the first at once
  // (START_LEAD ahead), the rest each where the one before ends.
  feed() {
    if (!this.playing) return;
    const song = songFacts(), rate = song.sampleRate, audio = audioContext();
    if (this.waiting) {
      if (this.next >= madeFrames() && this.next < song.length) return;
      this.waiting = false;
      this.startContext = audio.currentTime + START_LEAD;
    }
    const pieces = songPieces();
    const horizon = audio.currentTime + SCHEDULE_AHEAD;
    for (; this.nextPiece < pieces.length; this.nextPiece++) {
      const { start, buffer } = pieces[this.nextPiece];
      const end = start + buffer.length;
      if (end <= this.next) continue;
      if (this.startContext + (this.next - this.first) / rate > horizon) break;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(this.output());
      source.start(this.startContext + (this.next - this.first) / rate, (this.next - start) / rate);
      source.onended = () => {
        const at = this.sources.indexOf(source);
        if (at >= 0) this.sources.splice(at, 1);
        source.disconnect();
        this.feed();
      };
      this.sources.push(source);
      this.next = end;
    }
  },
  stop() {
    this.playing = false;
    this.waiting = false;
    for (const source of this.sources) {
      source.onended = null;
      source.stop();
      source.disconnect();
    }
    this.sources = [];
  },
  // Where the source plays into: the output itself at full volume, else a gain node of the
  // context playing it (made anew for a new context).
  output() {
    const audio = audioContext();
    if (this.volume === 1) return audio.destination;
    if (!this.gain || this.gain.context !== audio) {
      this.gain = audio.createGain();
      this.gain.connect(audio.destination);
    }
    this.gain.gain.value = this.volume;
    return this.gain;
  },
  setVolume(volume) {
    this.volume = volume;
    for (const source of this.sources) {
      source.disconnect();
      source.connect(this.output());
    }
  },
  goSilent() {
    this.stop();
    this.silent = true;
    this.silentSince = now();
    this.silentZero = now() - (this.reported - this.offset);
    setNotice('sound', 'no sound: playing silently');
  },
  hold(t) {
    if (this.heldSince < 0) this.heldSince = t;
  },
  release(t) {
    if (this.heldSince < 0) return;
    this.held += t - this.heldSince;
    this.heldSince = -1;
  },
  // Seconds the position was held since the show started.
  heldSeconds() {
    return this.held + (this.heldSince >= 0 ? now() - this.heldSince : 0);
  },
  position() {
    const t = now();
    const song = songFacts();
    if (this.silent) {
      const made = madeSeconds();
      if (this.offset + t - this.silentZero > made) {
        // Not made yet: held there, real time going on from there once it is.
        this.hold(t);
        this.silentZero = t - (made - this.offset);
        this.reported = Math.max(this.reported, made);
        return this.reported;
      }
      this.release(t);
      this.reported = Math.max(this.reported, Math.min(this.offset + t - this.silentZero, song.duration));
      return this.reported;
    }
    if (!this.playing) return this.reported;
    const audio = audioContext();
    if (audio.state !== 'running') {
      if (!this.ran && t - this.clickedAt >= AUDIO_START_LIMIT) {
        this.release(t);
        this.goSilent();
        return this.position();
      }
      this.hold(t);
      if (this.ran) setNotice('sound', 'the sound was taken away: the show waits for it');
      return this.reported;
    }
    this.ran = true;
    setNotice('sound', '');
    if (this.waiting) {
      this.hold(t);
      return this.reported;
    }
    this.release(t);
    this.feed();
    const raw = audio.currentTime;
    if (raw !== this.lastRaw) {
      this.lastRaw = raw;
      this.lastRawAt = t;
    }
    const smooth = raw + Math.min(t - this.lastRawAt, MAX_GLIDE);
    const position = Math.min(this.offset + Math.max(0, smooth - this.startContext), song.duration);
    // Played to the end of what was made (pieces came late): from there once the rest is in.
    const scheduledEnd = this.offset + (this.next - this.first) / song.sampleRate;
    if (this.next < song.length && position >= scheduledEnd) {
      this.reported = Math.max(scheduledEnd, this.reported);
      this.stop();
      this.playing = true;
      this.playFrom(this.reported);
      this.hold(t);
      return this.reported;
    }
    this.reported = Math.max(position, this.reported);
    return this.reported;
  },
};
