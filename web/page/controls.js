// The control bar over the live show: play/pause, the seek bar with the show's sections, the
// time, music off/on and full screen; the show's keys do the same from the keyboard. The show
// tells it its sections once and its time and state after every frame (follow); the bar asks the
// show to seek, pause and turn the music off through the same steps the keys take. It shows on a
// mouse move or a tap and hides CONTROLS_LINGER seconds after the last one while playing, never
// while paused. While paused the address bar holds ?start= of the paused time, so a copied link
// opens the show there.
import { enterFullscreen } from './input.js';
import { pageState } from './page_state.js';
import { show } from './show.js';

const MARK_NAME_GAP = 4;    // CSS px a section's name keeps clear of the next mark
const MARK_REACH = 12;      // CSS px from a mark within which the pointer is on it
const CONTROLS_LINGER = 2;  // seconds the control bar stays after the last move while playing
// The bar's help, shown over it as its tooltip: the show's keys. Plus and Minus go without Control,
// which the page leaves to the browser's own zoom.
const KEYS_HELP = 'Keys: Space or K pause, \u2190 \u2192 5 s (with Shift one beat), J L 10 s, Home and 0-9 to a point, ' +
                  ', . one frame while paused, F full screen, M music, H the display, + \u2212 the sound 10 ms later or ' +
                  'sooner (for a screen or headset that delays it), Escape the end';
const element = (id) => document.getElementById(id);

// Show time as m:ss.
const clockText = (seconds) => {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
};

export const controls = {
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
    document.body.dataset.controls = 'shown';
    clearTimeout(this.hideTimer);
    if (!this.paused) this.hideTimer = setTimeout(() => this.hide(), CONTROLS_LINGER * 1000);
  },
  hide() {
    if (!this.paused && !this.dragging) delete document.body.dataset.controls;
  },
  follow(time, paused, muted) {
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
    element('controls').title = KEYS_HELP;
    for (const kind of ['mousemove', 'pointerdown', 'touchstart']) {
      window.addEventListener(kind, () => { if (pageState() === 'playing') this.show(); }, { passive: true });
    }
    element('play').addEventListener('click', () => show.setPaused(!this.paused));
    element('mute').addEventListener('click', () => show.setMuted(!this.muted));
    element('fullscreen').addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else enterFullscreen();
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
      show.seek(point(event));
    });
    seek.addEventListener('pointermove', (event) => {
      const time = point(event);
      if (this.dragging) show.seek(time);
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
