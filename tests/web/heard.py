"""The song position a viewer hears at each animation frame, against the show time of that frame:
shared by the page's tests (web_test.py) and bench/web_in_step.py.

NOTE_STARTS, evaluated once the page is ready, notes every buffer source the page starts: where in
the song its first sample is and the context time it plays at. SAMPLE_HEARD then samples, in an
animation-frame callback after the show's (asked for later, so run later in the same frame), the
show time of the frame just drawn and the position heard at that frame's own time: the output's
timestamp (the context time being heard at a performance time) carried to the frame's timestamp,
mapped through the source playing at that context time."""

NOTE_STARTS = """(() => {
  if (window.__heardStarts) return;
  const start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
  window.__heardStarts = [];
  AudioBufferSourceNode.prototype.start = function (when, offset) {
    const piece = quillonPage.pieces.find((p) => p.buffer === this.buffer);
    const at = (piece ? piece.start / this.buffer.sampleRate : 0) + (offset || 0);
    this.__heard = { at, when: Math.max(when || 0, this.context.currentTime), until: Infinity };
    window.__heardStarts.push(this.__heard);
    return start.apply(this, arguments);
  };
  AudioBufferSourceNode.prototype.stop = function () {
    // A stop cuts the source where the context is now; what it handed over before is still heard.
    if (this.__heard) this.__heard.until = Math.min(this.__heard.until, this.context.currentTime);
    return stop.apply(this, arguments);
  };
})()"""

# At every frame for the given milliseconds: [frame ms, show time, the position heard by the
# output's timestamp, the position heard by the context's time less the latency it reports], each
# position null before the first sample or between sources. The context's time, which moves in
# steps, is taken from a straight line fitted through its readings against performance.now(),
# raised to the reading that leads it most.
SAMPLE_HEARD = """new Promise((resolve) => {
  const rows = [];
  const end = performance.now() + %d;
  const heardAt = (contextTime) => {
    let playing = null;
    for (const s of window.__heardStarts) {
      if (s.when <= contextTime && contextTime < s.until && (!playing || s.when >= playing.when)) playing = s;
    }
    return playing ? playing.at + contextTime - playing.when : null;
  };
  const finish = () => {
    const n = rows.length, mx = rows.reduce((a, r) => a + r[4], 0) / n, my = rows.reduce((a, r) => a + r[3], 0) / n;
    let sxy = 0, sxx = 0;
    for (const r of rows) { sxy += (r[4] - mx) * (r[3] - my); sxx += (r[4] - mx) ** 2; }
    const slope = sxy / sxx;
    // Each reading falls short of the context's time by up to a step: the line is raised to the
    // reading that leads it most.
    const lead = Math.max(...rows.map((r) => r[3] - (my + slope * (r[4] - mx))));
    resolve(rows.map(([frame, show, stamp, , , latency]) => [frame, show, stamp === null ? null : heardAt(stamp),
                                                             heardAt(my + lead + slope * (frame - mx) - latency)]));
  };
  const step = (frame) => {
    const audio = quillonPage.audio, readAt = performance.now(), raw = audio.currentTime;
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : { performanceTime: 0 };
    rows.push([frame, window.quillonShowTime(),
               stamp.performanceTime > 0 ? stamp.contextTime + (frame - stamp.performanceTime) / 1000 : null,
               raw, readAt, (audio.outputLatency || 0) + (audio.baseLatency || 0)]);
    if (frame < end) requestAnimationFrame(step); else finish();
  };
  requestAnimationFrame(step);
})"""

# What the engine's AudioContext reports of its output.
REPORTS = """(() => {
  const audio = quillonPage.audio;
  const stamp = typeof audio.getOutputTimestamp === 'function' ? audio.getOutputTimestamp() : null;
  return { getOutputTimestamp: stamp ? [stamp.contextTime, stamp.performanceTime] : null,
           currentTime: audio.currentTime, now: performance.now(),
           outputLatency: 'outputLatency' in audio ? audio.outputLatency : null,
           baseLatency: 'baseLatency' in audio ? audio.baseLatency : null, sampleRate: audio.sampleRate };
})()"""


# How each engine's context tells what is heard, as the page finds it (clock.js): Chromium's output
# timestamp is the output's position; WebKitGTK's performanceTime is not on the page's timeline;
# Firefox's timestamp is its current time and the page's time, both moved back by its outputLatency,
# which has the sound heard as it is handed over.
STAMPED = {"chromium": True, "firefox": False, "webkit": False}


def differences(samples, stamped, skip_seconds=0.0):
    """Show time less the position heard, in seconds, at each frame with something heard, from
    skip_seconds after the first sample on: heard by the output's timestamp when stamped, else by
    the context's time less its latency."""
    first = samples[0][0]
    column = 2 if stamped else 3
    return [row[1] - row[column] for row in samples if row[column] is not None and row[0] - first >= skip_seconds * 1000]
