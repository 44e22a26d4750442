// Cuts an Ogg Opus file, as its bytes arrive, into pieces that a browser decodes on its own
// (decodeAudioData) while the rest downloads, and that join sample for sample. Each piece is a
// whole Ogg Opus stream: the file's header pages, then its own audio pages renumbered from zero.
// It begins on a page at least PRE_ROLL before its first sample, so the decoder has settled by
// then; its OpusHead's pre-skip drops the samples before that first sample (those past what the
// field holds are the piece's lead, dropped by the joiner) and its last page's granule position
// ends it at its last one. A decoder that ends a piece later than told is met by the joiner,
// which takes each piece's own frames only.
const RATE = 48000;     // Opus decodes at 48 kHz; granule positions count samples at that rate
// A decoder started this long before a piece's first sample gives it bit for bit as the whole
// file's decoding does (measured: after 80 ms, the least the Ogg Opus mapping allows, samples
// still differed by 0.07; after 320 ms by 3e-5; after 1 s not at all).
const PRE_ROLL = RATE;
const MAX_PRE_SKIP = 65535;
const FLAG_CONTINUED = 1, FLAG_FIRST = 2, FLAG_LAST = 4;

const CRC_TABLE = new Uint32Array(256);
for (let i = 0; i < 256; i++) {
  let r = i << 24;
  for (let k = 0; k < 8; k++) r = (r & 0x80000000) ? (r << 1) ^ 0x04c11db7 : r << 1;
  CRC_TABLE[i] = r >>> 0;
}
const oggCrc = (bytes) => {
  let c = 0;
  for (let i = 0; i < bytes.length; i++) c = ((c << 8) ^ CRC_TABLE[((c >>> 24) ^ bytes[i]) & 0xff]) >>> 0;
  return c;
};

// A page of the file written again with the given lacing values (its body's first bytes),
// granule position, sequence number and flags; body replaces its body when given.
const writePage = (file, page, laces, granule, sequence, flags, body) => {
  const size = laces.reduce((n, lace) => n + lace, 0);
  const out = new Uint8Array(27 + laces.length + size);
  const view = new DataView(out.buffer);
  out.set(file.subarray(page.at, page.at + 27));
  out[5] = flags;
  view.setBigInt64(6, BigInt(granule), true);
  view.setUint32(18, sequence, true);
  view.setUint32(22, 0, true);
  out[26] = laces.length;
  out.set(laces, 27);
  out.set(body || file.subarray(page.body, page.body + size), 27 + laces.length);
  view.setUint32(22, oggCrc(out), true);
  return out;
};

const join = (parts) => {
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
};

class Cutter {
  // pieceFrames: the samples (at 48 kHz) of every piece but the last.
  constructor(pieceFrames) {
    this.pieceFrames = pieceFrames;
    this.file = new Uint8Array(1 << 20);
    this.length = 0;
    this.pages = [];        // { at, body, granule, flags, laces } of each whole page so far
    this.parsed = 0;        // bytes of the file parsed into pages
    this.headerPages = 0;   // OpusHead's and OpusTags' pages; 0 until the first audio page
    this.preSkip = 0;
    this.next = 0;          // the piece to cut next
    this.done = false;
  }

  // More bytes of the file (last: the file ends with them); returns the pieces now whole, each
  // { bytes, start, frames, lead }: an Ogg Opus stream whose decoding holds, after lead
  // samples, the song's frames from start on.
  push(chunk, last) {
    if (this.length + chunk.length > this.file.length) {
      const grown = new Uint8Array(Math.max(2 * this.file.length, this.length + chunk.length));
      grown.set(this.file.subarray(0, this.length));
      this.file = grown;
    }
    this.file.set(chunk, this.length);
    this.length += chunk.length;
    this.parse();
    if (last && this.parsed !== this.length) throw new Error('the Ogg stream ends inside a page');
    return this.cut(last);
  }

  parse() {
    const f = this.file;
    for (;;) {
      const at = this.parsed;
      if (at + 27 > this.length) return;
      if (f[at] !== 0x4f || f[at + 1] !== 0x67 || f[at + 2] !== 0x67 || f[at + 3] !== 0x53) throw new Error('not an Ogg stream');
      const count = f[at + 26];
      if (at + 27 + count > this.length) return;
      const laces = f.slice(at + 27, at + 27 + count);
      const end = at + 27 + count + laces.reduce((n, lace) => n + lace, 0);
      if (end > this.length) return;
      const page = { at, body: at + 27 + count, granule: Number(new DataView(f.buffer, at + 6, 8).getBigInt64(0, true)),
                     flags: f[at + 5], laces };
      this.pages.push(page);
      this.parsed = end;
      if (this.pages.length === 1) {
        if (String.fromCharCode(...f.subarray(page.body, page.body + 8)) !== 'OpusHead') throw new Error('not Ogg Opus');
        this.preSkip = f[page.body + 10] | (f[page.body + 11] << 8);
      }
      if (!this.headerPages && page.granule > 0) this.headerPages = this.pages.length - 1;
    }
  }

  // The song's frames the pages so far reach.
  reach() {
    return this.pages[this.pages.length - 1].granule - this.preSkip;
  }

  cut(last) {
    const pieces = [];
    while (this.headerPages && !this.done) {
      const start = this.next * this.pieceFrames;
      const end = start + this.pieceFrames;
      const final = last && this.reach() <= end;
      if (!final && this.reach() < end) break;
      if (final && this.reach() <= start) {
        this.done = true;  // the song ended with the piece before
        break;
      }
      pieces.push(this.piece(start, Math.min(end, this.reach()) - start));
      this.next++;
      this.done = final;
    }
    return pieces;
  }

  piece(start, frames) {
    const pages = this.pages, h = this.headerPages;
    // The granule position where page i's first packet starts; -1 (unknown) after a page on
    // which no packet ends.
    const begins = (i) => (i === h ? 0 : pages[i - 1].granule);
    // The last page beginning a packet PRE_ROLL or more before the piece's first sample.
    let first = h;
    for (let i = h; i < pages.length && begins(i) <= start + this.preSkip - (start ? PRE_ROLL : 0); i++) {
      if (!(pages[i].flags & FLAG_CONTINUED) && begins(i) >= 0) first = i;
    }
    // The first page reaching its last sample.
    let stop = first;
    while (stop < pages.length - 1 && pages[stop].granule - this.preSkip < start + frames) stop++;
    const skip = start + this.preSkip - begins(first);
    const preSkip = Math.min(skip, MAX_PRE_SKIP);
    const out = [];
    for (let i = 0; i < h; i++) {
      const page = pages[i];
      const size = page.laces.reduce((n, lace) => n + lace, 0);
      const body = this.file.slice(page.body, page.body + size);
      if (i === 0) {
        body[10] = preSkip & 0xff;
        body[11] = preSkip >> 8;
      }
      out.push(writePage(this.file, page, page.laces, 0, i, i === 0 ? FLAG_FIRST : 0, body));
    }
    for (let i = first; i <= stop; i++) {
      let laces = pages[i].laces;
      if (i === stop) {
        // A packet the page leaves unfinished belongs to the next piece.
        let keep = laces.length;
        while (keep > 0 && laces[keep - 1] === 255) keep--;
        laces = laces.subarray(0, keep);
      }
      const granule = i === stop ? skip + frames : pages[i].granule < 0 ? -1 : pages[i].granule - begins(first);
      out.push(writePage(this.file, pages[i], laces, granule, h + i - first, i === stop ? FLAG_LAST : 0));
    }
    return { bytes: join(out), start, frames, lead: skip - preSkip };
  }
}

// One buffer of the decoded pieces, each cut to its own frames; null when a piece decoded to
// fewer frames, another rate or other channels than the rest, which the caller takes as a
// reason to decode the whole file instead.
const joinDecoded = (context, pieces, buffers) => {
  const channels = buffers[0].numberOfChannels;
  let frames = 0;
  for (let k = 0; k < pieces.length; k++) {
    const { start, lead } = pieces[k], b = buffers[k];
    if (start !== frames || b.length < lead + pieces[k].frames || b.sampleRate !== RATE || b.numberOfChannels !== channels) {
      return null;
    }
    frames += pieces[k].frames;
  }
  const song = context.createBuffer(channels, frames, RATE);
  for (let k = 0; k < pieces.length; k++) {
    const { start, lead } = pieces[k];
    for (let c = 0; c < channels; c++) {
      song.copyToChannel(buffers[k].getChannelData(c).subarray(lead, lead + pieces[k].frames), c, start);
    }
  }
  return song;
};

export { Cutter, joinDecoded, RATE };
