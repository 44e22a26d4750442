// The page around the show (quillon-demo.js and .wasm): its state in document.body.dataset.state
// (loading, ready, playing, ended, error, shot), song.wav fetched with progress and decoded,
// the click that starts the music and full screen, errors in words, and the music clock the
// show reads its time from. The query chooses the mode: ?t=SECONDS[&size=WxH] draws the single
// frame of --shot with no audio; ?start=SECONDS starts the live show there, as --start does.
'use strict';
(function () {
  const MUSIC_FILE = 'song.wav';
  const MAX_GLIDE = 0.05;  // seconds the clock may run ahead of the audio clock's last step
  const body = document.body;
  const element = (id) => document.getElementById(id);

  const page = {
    showTime: 0,       // show time of the last frame drawn
    lastFatal: '',     // the last FATAL line the show printed
    audio: null,       // the AudioContext, made at load, resumed by the click
    song: null,        // the decoded AudioBuffer
    songError: '',     // why song.wav cannot be played
    songSettled: null, // resolves once song or songError is set
    download: new AbortController(),  // stops the download when the page fails first
  };
  window.quillonPage = page;
  window.quillonShowTime = () => page.showTime;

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

  // The play position: the AudioContext's time since the music started, plus where it started.
  // That time moves in steps of a few milliseconds; between steps the page's clock carries it on,
  // at most MAX_GLIDE past the last step, and it never goes back.
  page.clock = {
    source: null, startContext: 0, offset: 0, lastRaw: -1, lastRawAt: 0, reported: 0,
    start(offset) {
      this.stop();
      const source = page.audio.createBufferSource();
      source.buffer = page.song;
      source.connect(page.audio.destination);
      source.start(0, offset);
      Object.assign(this, { source, startContext: page.audio.currentTime, offset, lastRaw: -1, reported: offset });
    },
    stop() {
      if (!this.source) return;
      this.source.stop();
      this.source.disconnect();
      this.source = null;
    },
    position() {
      if (!this.source || page.audio.state !== 'running') return this.reported;
      const raw = page.audio.currentTime, now = performance.now() / 1000;
      if (raw !== this.lastRaw) {
        this.lastRaw = raw;
        this.lastRawAt = now;
      }
      const smooth = raw + Math.min(now - this.lastRawAt, MAX_GLIDE);
      const t = Math.min(this.offset + Math.max(0, smooth - this.startContext), page.song.duration);
      this.reported = Math.max(t, this.reported);
      return this.reported;
    },
  };

  async function loadSong() {
    const response = await fetch(MUSIC_FILE, { signal: page.download.signal });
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
      element('fill').style.width = total ? `${Math.min(100, (100 * loaded) / total)}%` : '100%';
      element('progress').textContent = total ? `${(loaded / 1e6).toFixed(1)} of ${(total / 1e6).toFixed(1)} MB`
                                              : `${(loaded / 1e6).toFixed(1)} MB`;
    }
    const bytes = new Uint8Array(loaded);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    element('progress').textContent = 'decoding the music…';
    try {
      page.song = await page.audio.decodeAudioData(bytes.buffer);
    } catch (error) {
      throw new Error(`the browser cannot decode it: ${error.message || error}`);
    }
  }

  // The show's options from the query, as the desktop's command line would give them.
  const query = new URLSearchParams(location.search);
  const args = [];
  if (query.has('t')) {
    args.push('--shot', query.get('t'), 'canvas.png');
    if (query.has('size')) args.push('--size', query.get('size'));
  } else if (query.has('start')) {
    args.push('--start', query.get('start'));
  }
  const shot = query.has('t');
  body.dataset.mode = shot ? 'shot' : 'live';

  if (!shot) {
    page.audio = new AudioContext();
    page.songSettled = loadSong().catch((error) => { page.songError = error.message || String(error); });
    const play = () => {
      if (body.dataset.state !== 'ready' && body.dataset.state !== 'ended') return;
      page.audio.resume();  // browsers start audio only inside a user gesture such as this click
      const root = document.documentElement;
      if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
      Module._QuillonPlay();
    };
    element('start').addEventListener('click', play);
    element('again').addEventListener('click', play);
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
