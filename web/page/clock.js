// The play position the show reads: the song position being heard at the frame's own time (the
// animation frame's timestamp; now, outside a frame). With sound: where the music started, plus
// the context time heard since its first sample was scheduled. The output's timestamp
// (getOutputTimestamp: the context time being heard at a performance time) gives that time where
// the browser reports it truly; elsewhere the context's time less the latency it reports
// (outputLatency and baseLatency). The context's time moves in steps of a few milliseconds;
// between steps the page's clock carries it on, at most MAX_GLIDE past the last step. A viewer's
// delay (?audio-delay, the Plus and Minus keys) moves the position that much earlier.
// The position never goes back. When the latency changes by more than LATENCY_JUMP (headphones
// plugged in, a Bluetooth device connected) or the viewer's delay changes, the clock glides to
// the new offset, running up to GLIDE_RATE slower or faster, instead of jumping; a start or a
// seek takes it at once.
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
const GLIDE_RATE = 0.25;      // seconds of a new offset taken up per second of play
const LATENCY_JUMP = 0.02;    // seconds of latency change glided over; less is followed as it comes
const LATENCY_FOLLOW = 0.05;  // share of each frame's measured latency in the one kept
const LEAD_LET_GO = 0.02;     // seconds a second the context's measured lead on the page's time falls
// An output timestamp older than this, or one that has the sound heard sooner than the context's
// own outputLatency allows (less this tolerance), is not the output's position: WebKitGTK's
// performanceTime is not on the page's timeline, and Firefox's has both of its times moved back by
// the output latency, which leaves the context's current time as the time heard.
const STAMP_AGE_LIMIT = 0.5;
const STAMP_TOLERANCE = 0.01;
const now = () => performance.now() / 1000;

export const clock = {
  sources: [], playing: false, waiting: false, first: 0, next: 0, nextPiece: 0,
  startContext: 0, offset: 0, reported: 0,
  ran: false, silentZero: 0, heldSince: -1, held: 0, volume: 1, gain: null,
  frameAt: 0,       // the animation frame's time in seconds while the show draws it, else 0
  latency: -1,      // seconds from handing a sample over to hearing it, as measured (-1: not yet)
  delay: 0,         // the viewer's delay, seconds
  glide: 0,         // seconds still added to the position on the way to a new offset
  glidedAt: 0,      // when the glide was last taken up
  stamped: false,   // the position came from the output's timestamp at the last reading
  jumpSeen: false,  // the last reading's latency was a jump from the one kept
  contextLead: -Infinity, leadAt: 0,  // the context's time less the page's, as the readings lead it
  clickedAt: 0,     // when the last click or tap started the show
  silent: false,    // the audio never started: the show plays on a real-time clock
  silentSince: 0,   // when it began to
  // The click or tap that starts the show: the audio has AUDIO_START_LIMIT from here.
  clicked() {
    this.clickedAt = now();
  },
  start(offset) {
    this.stop();
    Object.assign(this, { offset, reported: offset, ran: false, heldSince: -1, held: 0, glide: 0,
                          contextLead: -Infinity });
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
  // The viewer's delay: glided to while the music plays.
  setDelay(seconds) {
    if (this.playing) this.glide += seconds - this.delay;
    this.delay = seconds;
  },
  // Seconds the output holds, as last measured; 0 without sound.
  outputLatency() {
    return this.silent || this.latency < 0 ? 0 : this.latency;
  },
  // The context time heard at t (the output's timestamp carried to t, or the context's time carried
  // to t less the latency it reports), and the latency measured at this reading, glided over when
  // it jumps.
  heardAt(t, audio) {
    const at = now(), raw = audio.currentTime;
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    const stampAt = stamp ? stamp.performanceTime / 1000 : 0;
    const stampAge = at - stampAt;
    const stampLatency = stamp ? raw - (stamp.contextTime + Math.min(stampAge, MAX_GLIDE)) : 0;
    this.stamped = stamp !== null && stamp.performanceTime > 0 && stampAge > -MAX_GLIDE && stampAge < STAMP_AGE_LIMIT &&
                   stampLatency >= (audio.outputLatency || 0) - STAMP_TOLERANCE;
    const reported = (audio.outputLatency || 0) + (audio.baseLatency || 0);
    const latency = this.stamped ? stampLatency : reported;
    // A jump counts once two readings in a row show it: one reading late on the audio thread's
    // step is no new latency.
    const jumped = this.latency >= 0 && Math.abs(latency - this.latency) > LATENCY_JUMP;
    if (this.latency < 0) {
      this.latency = latency;
    } else if (jumped && this.jumpSeen) {
      this.glide += latency - this.latency;
      this.latency = latency;
    } else if (!jumped) {
      this.latency += (latency - this.latency) * LATENCY_FOLLOW;
    }
    this.jumpSeen = jumped;
    if (this.stamped) return stamp.contextTime + Math.min(t - stampAt, MAX_GLIDE);
    // The context's time runs with the page's; each reading falls short of it by up to a step, so
    // the most a recent reading led the page's time by is the lead of the two (let go of slowly,
    // for a context that stalls), and the clock runs at most MAX_GLIDE past the last step.
    this.contextLead = Math.max(raw - at, this.contextLead - LEAD_LET_GO * Math.max(0, at - this.leadAt));
    this.leadAt = at;
    return Math.min(t + this.contextLead, raw + MAX_GLIDE) - reported;
  },
  // The glide taken up for the time since the last reading.
  takeUpGlide(t) {
    const step = GLIDE_RATE * Math.max(0, t - this.glidedAt);
    this.glidedAt = t;
    this.glide = this.glide > 0 ? Math.max(0, this.glide - step) : Math.min(0, this.glide + step);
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
    const frame = this.frameAt || t;
    const heard = this.heardAt(frame, audio);
    this.takeUpGlide(frame);
    const played = heard - this.startContext - this.delay + this.glide;
    const position = Math.min(this.offset + Math.max(0, played), song.duration);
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
