// Progress of a capture on standard error (progress.h).
#include "capture/progress.h"

#include <chrono>
#include <cstdio>

// Turns a frame count and a steady clock into a throttled status line on stderr. StartProgress
// sets the clock that the other calls measure from, ShowProgress drops calls that come too early,
// and EndProgress bypasses that limit for the last bar.
static const double TERMINAL_PERIOD = 0.1;
static const double LOG_PERIOD = 5.0;
static const int BAR_WIDTH = 24;

static double Seconds(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Both times start at now, so the first output comes one full period later.
void StartProgress(Progress *progress, long total, bool terminal)
{
    *progress = Progress{ total, terminal, Seconds(), Seconds() };
}

double ProgressSeconds(const Progress *progress)
{
    return Seconds() - progress->startSeconds;
}

void FormatProgress(char *text, int size, long done, long total, double elapsedSeconds)
{
    const double percent = total > 0 ? 100.0 * (double)done / (double)total : 100.0;
    const double fps = elapsedSeconds > 0.0 ? (double)done / elapsedSeconds : 0.0;
    // Without a finished frame there is no rate to divide by, so speed and time left are omitted.
    if (done == 0 || fps <= 0.0) {
        snprintf(text, (size_t)size, "%ld/%ld frames %5.1f %%", done, total, percent);
        return;
    }
    // Uses the average rate since the start, rounded to whole seconds: 100 of 1000 frames after 10
    // s is 10 fps, so 90 s remain, shown as 1:30.
    const long left = (long)((double)(total - done) / fps + 0.5);
    snprintf(text, (size_t)size, "%ld/%ld frames %5.1f %% %6.1f fps %ld:%02ld left", done, total, percent, fps, left / 60, left % 60);
}

static void Show(const Progress *progress, long done, double now)
{
    char text[128];
    FormatProgress(text, (int)sizeof(text), done, progress->total, now - progress->startSeconds);
    if (!progress->terminal) {
        fprintf(stderr, "CAPTURE: %s\n", text);
        return;
    }
    char bar[BAR_WIDTH + 1];
    // Multiplying first keeps the integer division from giving 0 until the end: 500 of 1000 fills
    // 12 cells.
    const long filled = progress->total > 0 ? done * BAR_WIDTH / progress->total : BAR_WIDTH;
    for (int i = 0; i < BAR_WIDTH; i++) bar[i] = i < filled ? '#' : '-';
    bar[BAR_WIDTH] = '\0';
    // Clear to the line's end: the text may have got shorter.
    fprintf(stderr, "\r[%s] %s\x1b[K", bar, text);
    fflush(stderr);
}

void ShowProgress(Progress *progress, long done)
{
    const double now = Seconds();
    if (now - progress->shownSeconds < (progress->terminal ? TERMINAL_PERIOD : LOG_PERIOD)) return;
    progress->shownSeconds = now;
    Show(progress, done, now);
}

void EndProgress(Progress *progress, long done)
{
    // A log gets no closing line.
    if (!progress->terminal) return;
    Show(progress, done, Seconds());
    fputc('\n', stderr);
}
