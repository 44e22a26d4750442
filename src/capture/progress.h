// Internal to capture: progress on standard error. On a terminal a bar redrawn in place (frames
// done, percent, frames per second, time left); otherwise, as in a log, a line every few seconds.
#pragma once

struct Progress {
    long total;
    bool terminal;
    double startSeconds;  // steady clock
    double shownSeconds;  // when the progress was last shown
};

// Starts the clock; terminal decides between the bar and log lines.
void StartProgress(Progress *progress, long total, bool terminal);
// Shows frames done if it is time to: ten times a second on a terminal, every 5 s otherwise.
void ShowProgress(Progress *progress, long done);
// Shows the final count and ends the bar's line.
void EndProgress(Progress *progress, long done);
// "done/total frames, percent, fps, time left" without a line end, as shown.
void FormatProgress(char *text, int size, long done, long total, double elapsedSeconds);
// Seconds since StartProgress.
double ProgressSeconds(const Progress *progress);
