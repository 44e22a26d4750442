// What the viewer reads besides the show: one notice line a topic (no sound, the graphics lost)
// in the corner, and the loading card's bar and words while the music comes.
const element = (id) => document.getElementById(id);
const lines = new Map();

// One line per topic; empty text takes the topic's line away.
export function setNotice(topic, text) {
  if ((lines.get(topic) || '') === text) return;
  if (text) {
    lines.set(topic, text);
    console.warn(`WARNING: PAGE: ${text}`);
  } else {
    lines.delete(topic);
  }
  element('notice').textContent = [...lines.values()].join('\n');
}

// The loading card: its bar filled to that fraction (0 to 1), and its words.
export function showProgress(fraction, text) {
  element('fill').style.width = `${Math.min(100, 100 * fraction)}%`;
  element('progress').textContent = text;
}

export function showProgressText(text) {
  element('progress').textContent = text;
}
