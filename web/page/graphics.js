// A GPU reset or the browser reclaiming memory takes the WebGL context away; the show makes its
// GL objects again when it comes back, and the viewer is told while it is gone.
import { setNotice } from './notices.js';

const GRAPHICS_RETURN_LIMIT = 5;  // seconds a lost WebGL context may take to come back

export function watchGraphics(canvas) {
  let lostTimer = 0;
  canvas.addEventListener('webglcontextlost', () => {
    setNotice('graphics', 'the graphics were lost: waiting for the browser to give them back');
    lostTimer = setTimeout(() => setNotice('graphics',
      `the graphics were lost and have not come back after ${GRAPHICS_RETURN_LIMIT} s: reload the page`),
    GRAPHICS_RETURN_LIMIT * 1000);
  });
  canvas.addEventListener('webglcontextrestored', () => {
    clearTimeout(lostTimer);
    setNotice('graphics', '');
  });
}
