// The canvas's place on the page. Taller than wide (an upright phone, a tall window) the show
// plays in a 16:9 box as wide as the page, centred, as a video player shows a landscape video:
// the show lays itself out by the screen's height and would cut its texts at both sides. The
// box's height and top are whole CSS pixels: Chromium rescales a canvas sized or placed at a
// fraction of one (by a row, measured at a device pixel ratio of 2), where a whole one shows the
// drawing buffer (the canvas's size in device pixels, read by the show at every frame) pixel
// for pixel. Otherwise the canvas fills the page. Resizes arrive before the next animation
// frame: the next frame has the new size.
const element = (id) => document.getElementById(id);

function fit() {
  const canvas = element('canvas');
  const width = window.innerWidth, height = window.innerHeight;
  if (height <= width) {
    delete document.body.dataset.fit;
    return;
  }
  const boxHeight = Math.round((width * 9) / 16);
  canvas.style.setProperty('--box-top', `${Math.round((height - boxHeight) / 2)}px`);
  canvas.style.setProperty('--box-height', `${boxHeight}px`);
  document.body.dataset.fit = 'box';
}

export function followPageSize() {
  fit();
  window.addEventListener('resize', fit);
}
