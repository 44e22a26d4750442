// The page around the show (quillon-demo.js and .wasm). Its state is in document.body.dataset.state
// (loading, ready, playing, ended, error, shot). The parts, each a record on window.quillonPage:
//   music    picks the first music file the browser can play, fetches it with progress, decodes it
//            (Ogg Opus in pieces as it arrives, with opus_pieces.js)
//   clock    the play position the show reads: the music's clock, held while the system holds the
//            audio, or a silent real-time clock when the audio never starts
//   notices  one line each for what the viewer should know (no sound, the graphics lost)
//   input    the click or tap that starts the show (audio and full screen need such a gesture)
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
  const MAX_GLIDE = 0.05;         // seconds the clock may run ahead of the audio clock's last step
  const AUDIO_START_LIMIT = 3;    // seconds after the click before the show plays without sound
  const GRAPHICS_RETURN_LIMIT = 5;  // seconds a lost WebGL context may take to come back
  const MARK_NAME_ROOM = 0.04;    // share of the seek bar a section needs to show its name
  const CONTROLS_LINGER = 2;      // seconds the control bar stays after the last move while playing
  const body = document.body;
  const element = (id) => document.getElementById(id);
  const now = () => performance.now() / 1000;

  const page = {
    showTime: 0,       // show time of the last frame drawn
    lastFatal: '',     // the last FATAL line the show printed
    audio: null,       // the AudioContext, made once the first picture is up (again for a music file of another rate), resumed by the click
    audioRate: -1,     // the rate it was asked for (0: the output's own)
    song: null,        // the decoded AudioBuffer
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
  page.clock = {
    source: null, startContext: 0, offset: 0, lastRaw: -1, lastRawAt: 0, reported: 0,
    ran: false, silentZero: 0, heldSince: -1, held: 0, volume: 1, gain: null,
    start(offset) {
      this.stop();
      Object.assign(this, { offset, lastRaw: -1, reported: offset, ran: false, heldSince: -1, held: 0 });
      if (page.silent) {
        this.silentZero = now();
        return;
      }
      const source = page.audio.createBufferSource();
      source.buffer = page.song;
      source.connect(this.output());
      source.start(0, offset);
      this.source = source;
      this.startContext = page.audio.currentTime;
    },
    stop() {
      if (!this.source) return;
      this.source.stop();
      this.source.disconnect();
      this.source = null;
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
      if (!this.source) return;
      this.source.disconnect();
      this.source.connect(this.output());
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
    position() {
      const t = now();
      if (page.silent) {
        this.release(t);
        this.reported = Math.max(this.reported, Math.min(this.offset + t - this.silentZero, page.song.duration));
        return this.reported;
      }
      if (!this.source) return this.reported;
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
      this.release(t);
      page.notices.set('sound', '');
      const raw = page.audio.currentTime;
      if (raw !== this.lastRaw) {
        this.lastRaw = raw;
        this.lastRawAt = t;
      }
      const smooth = raw + Math.min(t - this.lastRawAt, MAX_GLIDE);
      const position = Math.min(this.offset + Math.max(0, smooth - this.startContext), page.song.duration);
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
      if (!response.ok) throw new Error(`HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''}`);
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
          Object.assign(page, { song, songFile: file, songPieces: pieces });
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
  // Called by the show once its first picture is on the canvas: the music, begun downloading
  // when the show's code had arrived (so as not to slow that on a slow line), is decoded now.
  page.loadMusic = () => {
    page.firstPictureAt = performance.now();
    return page.music.load().catch((error) => { page.songError = error.message || String(error); });
  };

  page.input = {
    // Browsers start audio only inside a user gesture: this click or tap.
    play() {
      if (body.dataset.state !== 'ready' && body.dataset.state !== 'ended') return;
      page.clickedAt = now();
      if (page.audio.state !== 'running') page.audio.resume().catch(() => {});
      const root = document.documentElement;
      if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
      Module._QuillonPlay();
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
      mark.textContent = name;
      // A section too short for its name (the flash, the burst) keeps its mark; its name is the tip.
      const before = element('marks').lastElementChild;
      if (before && start - Number(before.dataset.start) < MARK_NAME_ROOM * length) before.textContent = '';
      mark.dataset.start = String(start);
      element('marks').appendChild(mark);
      element('seek').setAttribute('aria-valuemax', String(length));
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
        else document.documentElement.requestFullscreen().catch(() => {});
      });
      // Space is the show's own pause key: a focused button must not also take it as a click.
      for (const id of ['play', 'mute', 'fullscreen']) {
        element(id).addEventListener('keyup', (event) => { if (event.key === ' ') event.preventDefault(); });
      }
      const seek = element('seek');
      const hover = element('hover');
      seek.addEventListener('pointerdown', (event) => {
        this.dragging = true;
        seek.setPointerCapture(event.pointerId);
        Module._QuillonSeek(this.timeAt(event));
      });
      seek.addEventListener('pointermove', (event) => {
        const time = this.timeAt(event);
        hover.textContent = clockText(time);
        hover.style.left = `${(100 * time) / this.length}%`;
        if (this.dragging) Module._QuillonSeek(time);
      });
      for (const kind of ['pointerup', 'pointercancel']) {
        seek.addEventListener(kind, () => {
          this.dragging = false;
          this.show();
        });
      }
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
      if (!shot) page.music.begin();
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
