// The page around the show (quillon-demo.js and .wasm). Its state is in document.body.dataset.state
// (loading, ready, playing, ended, error, shot). The parts, each a record on window.quillonPage:
//   music    picks the first music file the browser can play, fetches it with progress, decodes it
//            (Ogg Opus in pieces as it arrives, with opus_pieces.js)
//   track    on a site with no music files (body data-music="made"), makes the default track in a
//            Worker (track_worker.js) and takes it in pieces as they are made
//   clock    the play position the show reads: the music's clock, held while the system holds the
//            audio or the music there is not made yet, or a silent real-time clock when the audio
//            never starts
//   notices  one line each for what the viewer should know (no sound, the graphics lost)
//   layout   the canvas's place: the whole page, or a 16:9 box across a page taller than wide
//   input    the click or tap that starts the show (audio and full screen need such a gesture);
//            full screen turns a phone sideways where the browser lets it
//   controls the bar over the live show: play/pause, the seek bar with the show's sections, the
//            time, music off/on, full screen; the show's keys do the same from the keyboard
// The query chooses the mode: ?t=SECONDS[&size=WxH] draws the single frame of --shot with no
// audio; ?start=SECONDS starts the live show there, as --start does; ?loop=FROM,TO and ?hud are
// --loop FROM TO and --hud.
'use strict';
(function () {
  // Tried in this order, each only when the browser says it can play it: the compressed files
  // are a tenth of the WAV, which comes last for a browser that plays neither. Opus always
  // decodes at 48 kHz: the audio context is made at that rate for it, so decoding does not
  // resample (the output does, as it plays, for next to nothing); the others take the output's.
  const MUSIC_FILES = [
    { file: 'song.opus', type: 'audio/ogg; codecs=opus', rate: 48000, pieces: true },
    { file: 'song.m4a', type: 'audio/mp4; codecs="mp4a.40.2"', rate: 0, pieces: false },
    { file: 'song.wav', type: 'audio/wav', rate: 0, pieces: false },
  ];
  // Ogg Opus is decoded in pieces of this many seconds as it arrives (see opus_pieces.js): when
  // its download ends, one piece is left to decode, not the whole song.
  const PIECE_SECONDS = 10;
  // The Worker that makes the default track; its module is track_worker.wasm beside it.
  const TRACK_WORKER = 'track_worker.js';
  // Tries at making the track from one frame: faults with no frame made between them, after
  // which the fault is the page's failure. A fault further on is a new frame's first try.
  const TRACK_TRIES = 3;
  // Seconds from scheduling the music to its first sample: the pieces after it are scheduled at
  // exact sample times from there, which must not have passed when the first is started.
  const START_LEAD = 0.025;
  // Seconds of music scheduled ahead of the audio clock: a seek starts only those pieces' sources.
  // Each source's end schedules more, so a hidden page, which gets no animation frames, plays on.
  const SCHEDULE_AHEAD = 6;
  const MAX_GLIDE = 0.05;         // seconds the clock may run ahead of the audio clock's last step
  const AUDIO_START_LIMIT = 3;    // seconds after the click before the show plays without sound
  const GRAPHICS_RETURN_LIMIT = 5;  // seconds a lost WebGL context may take to come back
  const MARK_NAME_GAP = 4;        // CSS px a section's name keeps clear of the next mark
  const MARK_REACH = 12;          // CSS px from a mark within which the pointer is on it
  const CONTROLS_LINGER = 2;      // seconds the control bar stays after the last move while playing
  const body = document.body;
  const MADE = body.dataset.music === 'made';
  const element = (id) => document.getElementById(id);
  const now = () => performance.now() / 1000;
  // A download refused by the server, as its status line says it.
  const httpStatus = (response) => `HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''}`;

  const page = {
    showTime: 0,       // show time of the last frame drawn
    lastFatal: '',     // the last FATAL line the show printed
    audio: null,       // the AudioContext, made once the first picture is up (again for a music file of another rate), resumed by the click
    audioRate: -1,     // the rate it was asked for (0: the output's own)
    song: null,        // the music's facts (length, sampleRate, numberOfChannels, duration): the decoded
                       // AudioBuffer, or those of the track being made
    pieces: [],        // the music so far as { start (frame), buffer }, back to back from frame 0
    madeFrames: 0,     // frames in pieces
    songFile: '',      // the file it came from
    songError: '',     // why no music file can be played
    songPieces: 0,     // the pieces it was decoded in as it arrived (0: decoded whole)
    clickedAt: 0,      // when the last click or tap started the show
    silent: false,     // the audio never started: the show plays on a real-time clock
    silentSince: 0,    // when it began to
    download: new AbortController(),  // stops the download when the page fails first
  };
  window.quillonPage = page;
  window.quillonShowTime = () => page.showTime;

  // The context at that sample rate (0: the output's own), made anew only when it changes.
  page.useAudioRate = (rate) => {
    if (page.audio && page.audioRate === rate) return;
    if (page.audio) page.audio.close().catch(() => {});
    page.audioRate = rate;
    try {
      page.audio = rate ? new AudioContext({ sampleRate: rate }) : new AudioContext();
    } catch (error) {
      page.audio = new AudioContext();  // a browser refusing the rate resamples on decode instead
    }
  };

  // A context to decode a file of that rate with (0: the output's own). A known rate needs no
  // audio output: a context that plays nothing decodes at once, while opening the output (a
  // fifth of a second in a browser's first page here) waits until the first picture is up.
  page.decodingContext = (rate) => {
    if (rate) return new OfflineAudioContext(2, 1, rate);
    page.useAudioRate(0);
    return page.audio;
  };

  page.setState = (state) => {
    body.dataset.state = state;
    if (state === 'ended' && document.fullscreenElement) document.exitFullscreen().catch(() => {});
  };

  // The error on the page is the FATAL line the console shows; nothing keeps running after it.
  page.fail = () => {
    element('message').textContent = page.lastFatal || 'FATAL: PAGE: the show stopped (see the console)';
    page.download.abort();
    page.track.stop();
    page.clock.stop();
    if (page.audio) page.audio.close().catch(() => {});
    page.setState('error');
  };

  page.notices = {
    lines: new Map(),
    // One line per topic; empty text takes the topic's line away.
    set(topic, text) {
      if ((this.lines.get(topic) || '') === text) return;
      if (text) {
        this.lines.set(topic, text);
        console.warn(`WARNING: PAGE: ${text}`);
      } else {
        this.lines.delete(topic);
      }
      element('notice').textContent = [...this.lines.values()].join('\n');
    },
  };

  // The play position. With sound: the AudioContext's time since the music started, plus where
  // it started. That time moves in steps of a few milliseconds; between steps the page's clock
  // carries it on, at most MAX_GLIDE past the last step, and it never goes back. While the context
  // is not running (starting, or taken by the system: a call, another app) the position holds,
  // and the time held is kept so the show's length is counted without it. When the context has
  // not started AUDIO_START_LIMIT seconds after the click, the show goes on silently in real time,
  // as the desktop does without a sound card.
  // The music plays as one buffer source per piece, each scheduled at its exact sample time after
  // the first, SCHEDULE_AHEAD seconds ahead, as the pieces come. Where the music is not made yet
  // (a seek ahead of the Worker, or pieces late), the position holds as for a held context until
  // it is, and plays on from there.
  page.clock = {
    sources: [], playing: false, waiting: false, first: 0, next: 0, nextPiece: 0,
    startContext: 0, offset: 0, lastRaw: -1, lastRawAt: 0, reported: 0,
    ran: false, silentZero: 0, heldSince: -1, held: 0, volume: 1, gain: null,
    start(offset) {
      this.stop();
      Object.assign(this, { offset, lastRaw: -1, reported: offset, ran: false, heldSince: -1, held: 0 });
      if (page.silent) {
        this.silentZero = now();
        return;
      }
      this.playing = true;
      this.playFrom(offset);
    },
    // Plays the music from that position as soon as it is made.
    playFrom(offset) {
      const rate = page.song.sampleRate;
      this.offset = offset;
      this.first = Math.min(Math.round(offset * rate), page.song.length);
      this.next = this.first;
      this.nextPiece = 0;
      this.waiting = true;
      this.feed();
    },
    // Schedules the pieces made and not yet scheduled, up to SCHEDULE_AHEAD: the first at once
    // (START_LEAD ahead), the rest each where the one before ends.
    feed() {
      if (!this.playing) return;
      const song = page.song, rate = song.sampleRate;
      if (this.waiting) {
        if (this.next >= page.madeFrames && this.next < song.length) return;
        this.waiting = false;
        this.startContext = page.audio.currentTime + START_LEAD;
      }
      const pieces = page.pieces;
      const horizon = page.audio.currentTime + SCHEDULE_AHEAD;
      for (; this.nextPiece < pieces.length; this.nextPiece++) {
        const { start, buffer } = pieces[this.nextPiece];
        const end = start + buffer.length;
        if (end <= this.next) continue;
        if (this.startContext + (this.next - this.first) / rate > horizon) break;
        const source = page.audio.createBufferSource();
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
      if (this.volume === 1) return page.audio.destination;
      if (!this.gain || this.gain.context !== page.audio) {
        this.gain = page.audio.createGain();
        this.gain.connect(page.audio.destination);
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
      page.silent = true;
      page.silentSince = now();
      this.silentZero = now() - (this.reported - this.offset);
      page.notices.set('sound', 'no sound: playing silently');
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
    // Where the music is made up to, in seconds.
    madeSeconds() {
      const song = page.song;
      return page.madeFrames >= song.length ? song.duration : page.madeFrames / song.sampleRate;
    },
    position() {
      const t = now();
      if (page.silent) {
        const made = this.madeSeconds();
        if (this.offset + t - this.silentZero > made) {
          // Not made yet: held there, real time going on from there once it is.
          this.hold(t);
          this.silentZero = t - (made - this.offset);
          this.reported = Math.max(this.reported, made);
          return this.reported;
        }
        this.release(t);
        this.reported = Math.max(this.reported, Math.min(this.offset + t - this.silentZero, page.song.duration));
        return this.reported;
      }
      if (!this.playing) return this.reported;
      if (page.audio.state !== 'running') {
        if (!this.ran && t - page.clickedAt >= AUDIO_START_LIMIT) {
          this.release(t);
          this.goSilent();
          return this.position();
        }
        this.hold(t);
        if (this.ran) page.notices.set('sound', 'the sound was taken away: the show waits for it');
        return this.reported;
      }
      this.ran = true;
      page.notices.set('sound', '');
      if (this.waiting) {
        this.hold(t);
        return this.reported;
      }
      this.release(t);
      this.feed();
      const raw = page.audio.currentTime;
      if (raw !== this.lastRaw) {
        this.lastRaw = raw;
        this.lastRawAt = t;
      }
      const smooth = raw + Math.min(t - this.lastRawAt, MAX_GLIDE);
      const position = Math.min(this.offset + Math.max(0, smooth - this.startContext), page.song.duration);
      // Played to the end of what was made (pieces came late): from there once the rest is in.
      const scheduledEnd = this.offset + (this.next - this.first) / page.song.sampleRate;
      if (this.next < page.song.length && position >= scheduledEnd) {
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

  page.music = {
    // The files this browser says it can play, in order.
    playable() {
      const probe = document.createElement('audio');
      return MUSIC_FILES.filter(({ type }) => probe.canPlayType(type) !== '');
    },
    // The file's bytes; onChunk, when given, sees each part as it arrives and then (empty, true) at the end.
    async fetchWithProgress(file, onChunk) {
      const response = await fetch(file, { signal: page.download.signal });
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
        element('fill').style.width = total ? `${Math.min(100, (100 * loaded) / total)}%` : '100%';
        element('progress').textContent = total ? `${(loaded / 1e6).toFixed(1)} of ${(total / 1e6).toFixed(1)} MB`
                                                : `${(loaded / 1e6).toFixed(1)} MB`;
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
      const context = () => decoder || (decoder = page.decodingContext(rate));
      let cutter = pieces && window.OpusPieces && rate === OpusPieces.RATE
        ? new OpusPieces.Cutter(PIECE_SECONDS * OpusPieces.RATE) : null;
      const cut = [], decoding = [];
      const bytes = await this.fetchWithProgress(file, (chunk, last) => {
        if (!cutter) return;
        try {
          for (const piece of cutter.push(chunk, last)) {
            cut.push(piece);
            const decoded = context().decodeAudioData(piece.bytes.buffer);
            decoded.catch(() => {});  // met below, or left behind with the pieces
            decoding.push(decoded);
          }
        } catch (error) {
          console.warn(`WARNING: PAGE: [${file}] decoded whole: ${error.message || error}`);
          cutter = null;
        }
      });
      element('progress').textContent = 'decoding the music…';
      if (cutter && cut.length) {
        try {
          const song = OpusPieces.joinDecoded(context(), cut, await Promise.all(decoding));
          if (song) return { size: bytes.length, song, pieces: cut.length };
          console.warn(`WARNING: PAGE: [${file}] decoded whole: a piece decoded short`);
        } catch (error) {
          console.warn(`WARNING: PAGE: [${file}] decoded whole: ${error.message || error}`);
        }
      }
      try {
        return { size: bytes.length, song: await context().decodeAudioData(bytes.buffer), pieces: 0 };
      } catch (error) {
        throw new Error(`the browser cannot decode it: ${error.message || error}`);
      }
    },
    early: null,  // the first file's download and decoding, begun before the first picture
    // Begins the download of the first file the browser can play.
    begin() {
      const [first] = this.playable();
      if (!first) return;
      this.early = { file: first.file, result: this.fetchAndDecode(first) };
      this.early.result.catch(() => {});  // its failure is met in load()
    },
    // Each playable file in turn until one downloads and decodes. songError names every file
    // tried, files failing for the same cause together, so the one line stays short.
    async load() {
      const causes = new Map();  // cause -> files
      for (const entry of this.playable()) {
        const { file, rate } = entry;
        try {
          page.useAudioRate(rate);
          const early = this.early && this.early.file === file;
          if (!early) element('progress').textContent = 'loading the music…';
          const { size, song, pieces } = await (early ? this.early.result : this.fetchAndDecode(entry));
          Object.assign(page, { song, songFile: file, songPieces: pieces, pieces: [{ start: 0, buffer: song }], madeFrames: song.length });
          console.log(`INFO: PAGE: [${file}] ${size} bytes, ${song.duration.toFixed(3)} s at ${song.sampleRate} Hz` +
                      (pieces ? `, decoded in ${pieces} pieces as it arrived` : ''));
          return;
        } catch (error) {
          if (page.download.signal.aborted) throw error;
          const cause = error.message || String(error);
          console.warn(`WARNING: PAGE: [${file}] ${cause}`);
          causes.set(cause, [...(causes.get(cause) || []), file]);
        }
      }
      page.songError = causes.size ? [...causes].map(([cause, files]) => `[${files.join(', ')}] ${cause}`).join('; ')
                                   : 'this browser plays none of the music files';
    },
  };

  // The default track, made in a Worker (see track_worker_pre.js) in blocks of 16-bit stereo,
  // each converted there and copied here into one AudioBuffer a block, at the track's rate (the
  // context is made at that rate, so nothing is resampled before the output). The page is ready with the first block; the
  // clock schedules the rest as it comes. A Worker or module that fails to load before the first
  // block leaves songError for the show's FATAL line; after it, the page fails with its own.
  page.track = {
    worker: null, facts: null, firstBlock: null, settle: null, failed: false, messages: 0, tries: 1, triesFrom: 0,
    begunAt: 0, firstBlockAt: 0, doneAt: 0, workerStartMs: 0, workerFirstBlockMs: 0, workerSeconds: 0, longestTakeMs: 0,
    begin() {
      this.begunAt = performance.now();
      this.firstBlock = new Promise((resolve) => { this.settle = resolve; });
      this.startWorker();
    },
    // A Worker after the first posts only the frames the page does not hold yet.
    startWorker() {
      try {
        this.worker = new Worker(TRACK_WORKER, { name: `from ${page.madeFrames}` });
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
        const response = await fetch(TRACK_WORKER, { cache: 'no-store', signal: page.download.signal });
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
                     `from frame ${page.madeFrames} (try ${this.tries} of ${TRACK_TRIES})`);
        this.stop();
        this.startWorker();
      } else if (message.kind === 'error' || message.kind === 'fault') {
        this.fail(message.file, message.cause);
      }
    },
    // After a fault: whether another try is left at the frame the page has reached.
    tryAgain() {
      if (page.madeFrames > this.triesFrom) {
        this.triesFrom = page.madeFrames;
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
      page.pieces.push({ start, buffer });
      page.madeFrames = start + frames;
      if (!page.song) {
        this.firstBlockAt = performance.now();
        page.song = this.facts;
        this.settle();
      }
      if (body.dataset.state === 'loading') {
        element('fill').style.width = `${Math.min(100, (100 * page.madeFrames) / this.facts.length)}%`;
        element('progress').textContent = 'making the music…';
      }
      page.clock.feed();
      this.longestTakeMs = Math.max(this.longestTakeMs, performance.now() - begun);
    },
    fail(file, cause) {
      if (this.failed) return;
      this.failed = true;
      this.stop();
      const why = `[${file}] ${cause}`;
      console.warn(`WARNING: PAGE: ${why}`);
      if (!page.song) {
        page.songError = why;
        this.settle();
        return;
      }
      page.lastFatal = `FATAL: TRACK: ${why}`;
      console.error(page.lastFatal);
      page.fail();
    },
    stop() {
      if (this.worker) this.worker.terminate();
      this.worker = null;
    },
  };

  // Called by the show once its first picture is on the canvas: the music, begun downloading
  // (or making) when the show's code had arrived (so as not to slow that on a slow line), is
  // decoded now, or its first block waited for.
  page.loadMusic = () => {
    page.firstPictureAt = performance.now();
    if (MADE) {
      return page.track.firstBlock.then(() => { if (page.song) page.useAudioRate(page.song.sampleRate); });
    }
    return page.music.load().catch((error) => { page.songError = error.message || String(error); });
  };

  page.input = {
    // Browsers start audio only inside a user gesture: this click or tap.
    play() {
      if (body.dataset.state !== 'ready' && body.dataset.state !== 'ended') return;
      page.clickedAt = now();
      // Even when running: the end of the show before asked to suspend it, which may not be done.
      page.audio.resume().catch(() => {});
      page.input.enterFullscreen();
      Module._QuillonPlay();
    },
    enterFullscreen() {
      const root = document.documentElement;
      if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
    },
    // In full screen a phone shows the show sideways, where the browser lets the page turn it;
    // one that refuses or cannot keeps the box. Asked on every entry: the click, the bar's
    // button and the show's F key all come here.
    turnSideways() {
      try {
        const orientation = screen.orientation;
        if (!orientation || typeof orientation.lock !== 'function') return;
        Promise.resolve(orientation.lock('landscape')).catch(() => {});
      } catch (error) {
        // an old lock that throws instead of rejecting: the show plays on upright
      }
    },
    // A gesture while the system holds the audio asks for it back.
    gesture() {
      if (body.dataset.state === 'playing' && !page.silent && page.audio.state !== 'running') {
        page.audio.resume().catch(() => {});
      }
    },
    listen() {
      for (const id of ['start', 'again']) {
        element(id).addEventListener('click', () => this.play());
        // A tap starts the show at once; the click a browser makes of it afterwards is not needed.
        element(id).addEventListener('touchend', (event) => {
          event.preventDefault();
          this.play();
        });
      }
      for (const kind of ['click', 'touchend', 'keydown']) window.addEventListener(kind, () => this.gesture());
      document.addEventListener('fullscreenchange', () => { if (document.fullscreenElement) this.turnSideways(); });
    },
  };

  // Show time as m:ss.
  const clockText = (seconds) => {
    const whole = Math.max(0, Math.floor(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  };

  // The control bar. The show tells it its sections once and its state after every frame
  // (follow); the bar asks the show to seek, pause and turn the music off through the same
  // steps the keys take. It shows on a mouse move or a tap and hides CONTROLS_LINGER seconds
  // after the last one while playing, never while paused. While paused the address bar holds
  // ?start= of the paused time, so a copied link opens the show there.
  page.controls = {
    length: 0, paused: false, muted: false, shownTime: '', hideTimer: 0, dragging: false,
    addSection(name, start, length) {
      this.length = length;
      const mark = document.createElement('div');
      mark.className = 'mark';
      mark.style.left = `${(100 * start) / length}%`;
      mark.title = name;
      const label = document.createElement('span');
      label.className = 'name';
      label.textContent = name;
      mark.appendChild(label);
      mark.dataset.start = String(start);
      element('marks').appendChild(mark);
      element('seek').setAttribute('aria-valuemax', String(length));
      this.fitNames();
    },
    // Each section's name shows where it ends MARK_NAME_GAP px short of the next mark (and of the
    // bar's end); the others keep their marks bare. Measured in pixels, again at every change of
    // the bar's width: a phone's bar holds fewer names than a desktop's. A hidden bar is skipped.
    fitNames() {
      const width = element('seek').clientWidth;
      if (!width || !this.length) return;
      const marks = [...element('marks').children];
      marks.forEach((mark, i) => {
        const next = marks[i + 1];
        const room = (next ? (width * Number(next.dataset.start)) / this.length : width) - MARK_NAME_GAP;
        const label = mark.firstElementChild;
        const end = (width * Number(mark.dataset.start)) / this.length + mark.clientLeft + label.offsetLeft +
                    label.getBoundingClientRect().width;
        mark.classList.toggle('bare', end > room);
      });
    },
    // The section whose name shows while the pointer or a finger is on the bar: the mark within
    // MARK_REACH px of it (a short section's mark is hard to hit otherwise), else the section
    // under it; -1 takes the name away.
    peek(x) {
      const width = element('seek').clientWidth;
      const marks = [...element('marks').children];
      let chosen = -1, nearest = MARK_REACH;
      marks.forEach((mark, i) => {
        const at = (width * Number(mark.dataset.start)) / this.length;
        if (Math.abs(at - x) <= nearest) [chosen, nearest] = [i, Math.abs(at - x)];
      });
      if (chosen < 0 && x >= 0) chosen = marks.filter((mark) => (width * Number(mark.dataset.start)) / this.length <= x).length - 1;
      marks.forEach((mark, i) => {
        mark.classList.toggle('peek', i === chosen);
        // A name near the bar's end is moved back inside it.
        const label = mark.firstElementChild;
        label.style.transform = '';
        if (i !== chosen) return;
        const over = label.getBoundingClientRect().right - element('seek').getBoundingClientRect().right;
        if (over > 0) label.style.transform = `translateX(${-over}px)`;
      });
    },
    show() {
      body.dataset.controls = 'shown';
      clearTimeout(this.hideTimer);
      if (!this.paused) this.hideTimer = setTimeout(() => this.hide(), CONTROLS_LINGER * 1000);
    },
    hide() {
      if (!this.paused && !this.dragging) delete body.dataset.controls;
    },
    follow(paused, muted) {
      const time = page.showTime;
      const text = `${clockText(time)} / ${clockText(this.length)}`;
      if (text !== this.shownTime) {
        this.shownTime = text;
        element('time').textContent = text;
        const seek = element('seek');
        seek.setAttribute('aria-valuenow', time.toFixed(1));
        seek.setAttribute('aria-valuetext', clockText(time));
      }
      element('played').style.width = `${this.length ? (100 * time) / this.length : 0}%`;
      if (paused && (!this.paused || time !== this.pausedAt)) this.keepInAddress(time);
      if (paused !== this.paused) {
        this.paused = paused;
        element('play').setAttribute('aria-label', paused ? 'Play' : 'Pause');
        element('play').textContent = paused ? '\u25b6' : '\u275a\u275a';
        this.show();
      }
      if (muted !== this.muted) {
        this.muted = muted;
        element('mute').setAttribute('aria-label', muted ? 'Music on' : 'Music off');
        element('mute').setAttribute('aria-pressed', String(muted));
      }
    },
    pausedAt: -1,
    keepInAddress(time) {
      this.pausedAt = time;
      const query = new URLSearchParams(location.search);
      if (query.has('loop')) return;  // --start and --loop exclude each other
      query.set('start', time.toFixed(3));
      history.replaceState(history.state, '', `${location.pathname}?${query}${location.hash}`);
    },
    // Show time under the pointer on the seek bar.
    timeAt(event) {
      const box = element('seek').getBoundingClientRect();
      return Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) * this.length;
    },
    listen() {
      for (const kind of ['mousemove', 'pointerdown', 'touchstart']) {
        window.addEventListener(kind, () => { if (body.dataset.state === 'playing') this.show(); }, { passive: true });
      }
      element('play').addEventListener('click', () => Module._QuillonSetPaused(this.paused ? 0 : 1));
      element('mute').addEventListener('click', () => Module._QuillonSetMuted(this.muted ? 0 : 1));
      element('fullscreen').addEventListener('click', () => {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else page.input.enterFullscreen();
      });
      // Space is the show's own pause key: a focused button must not also take it as a click.
      for (const id of ['play', 'mute', 'fullscreen']) {
        element(id).addEventListener('keyup', (event) => { if (event.key === ' ') event.preventDefault(); });
      }
      const seek = element('seek');
      const hover = element('hover');
      // The time and the section under the pointer, or under the finger while it drags.
      const point = (event) => {
        const time = this.timeAt(event);
        const box = seek.getBoundingClientRect();
        seek.dataset.pointing = '';
        hover.textContent = clockText(time);
        // Kept over the bar, clear of the time and the buttons beside it.
        const half = hover.offsetWidth / 2;
        hover.style.left = `${Math.min(Math.max((box.width * time) / this.length, half), box.width - half)}px`;
        this.peek(event.clientX - box.left);
        return time;
      };
      const leave = () => {
        delete seek.dataset.pointing;
        this.peek(-Infinity);
      };
      seek.addEventListener('pointerdown', (event) => {
        this.dragging = true;
        seek.setPointerCapture(event.pointerId);
        Module._QuillonSeek(point(event));
      });
      seek.addEventListener('pointermove', (event) => {
        const time = point(event);
        if (this.dragging) Module._QuillonSeek(time);
      });
      seek.addEventListener('pointerleave', () => { if (!this.dragging) leave(); });
      for (const kind of ['pointerup', 'pointercancel']) {
        seek.addEventListener(kind, (event) => {
          this.dragging = false;
          // A finger lifted leaves the bar; a mouse stays over it.
          if (event.pointerType !== 'mouse') leave();
          this.show();
        });
      }
      if (window.ResizeObserver) new ResizeObserver(() => this.fitNames()).observe(seek);
      else window.addEventListener('resize', () => this.fitNames());
    },
  };

  // The canvas's place on the page. Taller than wide (an upright phone, a tall window) the show
  // plays in a 16:9 box as wide as the page, centred, as a video player shows a landscape video:
  // the show lays itself out by the screen's height and would cut its texts at both sides. The
  // box's height and top are whole CSS pixels: Chromium rescales a canvas sized or placed at a
  // fraction of one (by a row, measured at a device pixel ratio of 2), where a whole one shows the
  // drawing buffer (the canvas's size in device pixels, read by the show at every frame) pixel
  // for pixel. Otherwise the canvas fills the page. Resizes arrive before the next animation
  // frame: the next frame has the new size.
  page.layout = {
    fit() {
      const canvas = element('canvas');
      const width = window.innerWidth, height = window.innerHeight;
      if (height <= width) {
        delete body.dataset.fit;
        return;
      }
      const boxHeight = Math.round((width * 9) / 16);
      canvas.style.setProperty('--box-top', `${Math.round((height - boxHeight) / 2)}px`);
      canvas.style.setProperty('--box-height', `${boxHeight}px`);
      body.dataset.fit = 'box';
    },
    listen() {
      this.fit();
      window.addEventListener('resize', () => this.fit());
    },
  };

  // A GPU reset or the browser reclaiming memory takes the WebGL context away; the show makes
  // its GL objects again when it comes back and says so when it does not.
  page.graphics = {
    lostTimer: 0,
    listen(canvas) {
      canvas.addEventListener('webglcontextlost', () => {
        page.notices.set('graphics', 'the graphics were lost: waiting for the browser to give them back');
        this.lostTimer = setTimeout(() => page.notices.set('graphics',
          `the graphics were lost and have not come back after ${GRAPHICS_RETURN_LIMIT} s: reload the page`),
        GRAPHICS_RETURN_LIMIT * 1000);
      });
      canvas.addEventListener('webglcontextrestored', () => {
        clearTimeout(this.lostTimer);
        page.notices.set('graphics', '');
      });
    },
  };

  // The show's options from the query, as the desktop's command line would give them.
  const query = new URLSearchParams(location.search);
  const args = [];
  if (query.has('t')) {
    args.push('--shot', query.get('t'), 'canvas.png');
    if (query.has('size')) args.push('--size', query.get('size'));
  } else if (query.has('start')) {
    args.push('--start', query.get('start'));
  }
  // A value that is not FROM,TO fails in the show's options like any bad --loop.
  if (query.has('loop')) args.push('--loop', ...query.get('loop').split(','));
  if (query.has('hud')) args.push('--hud');
  const shot = query.has('t');
  body.dataset.mode = shot ? 'shot' : 'live';

  if (!shot) {
    page.layout.listen();
    page.input.listen();
    page.graphics.listen(element('canvas'));
    page.controls.listen();
  }

  window.Module = {
    arguments: args,
    canvas: element('canvas'),
    print(line) {
      if (line.startsWith('FATAL: ')) {
        page.lastFatal = line;
        console.error(line);
      } else {
        console.log(line);
      }
    },
    printErr(line) { console.error(line); },
    onRuntimeInitialized() {
      if (!shot) (MADE ? page.track : page.music).begin();
    },
    onAbort(what) {
      page.lastFatal = page.lastFatal || `FATAL: PAGE: the show stopped: ${what}`;
      page.fail();
    },
  };
  const script = document.createElement('script');
  script.src = 'quillon-demo.js';
  script.onerror = () => {
    page.lastFatal = 'FATAL: PAGE: [quillon-demo.js] could not be loaded';
    console.error(page.lastFatal);
    page.fail();
  };
  document.body.appendChild(script);
})();
