// The music the show plays, as it is decoded or made: its facts (length, sampleRate,
// numberOfChannels, duration: a decoded AudioBuffer's, or those of the track being made) and its
// samples as pieces { start (frame), buffer }, back to back from frame 0; or why there is none.
// Written by the part that brings the music (music.js or track.js), read by the clock.
let facts = null;
const pieces = [];
let made = 0;  // frames in pieces
let error = '';

export const songFacts = () => facts;
export const songPieces = () => pieces;
export const madeFrames = () => made;
export const songError = () => error;

// Where the music is made up to, in seconds.
export function madeSeconds() {
  return made >= facts.length ? facts.duration : made / facts.sampleRate;
}

// A file decoded whole: the song in one piece.
export function setWholeSong(buffer) {
  facts = buffer;
  pieces.splice(0, pieces.length, { start: 0, buffer });
  made = buffer.length;
}

// The next piece of a song being made, with the whole song's facts.
export function addSongPiece(songFacts, start, buffer) {
  pieces.push({ start, buffer });
  made = start + buffer.length;
  if (!facts) facts = songFacts;
}

export function setSongError(why) {
  error = why;
}
