// Internal to capture: CPU time, for the closing report's split of a frame's cost. Drawing is the
// main thread and, on Mesa's software driver, its llvmpipe threads; the rest of the process is
// the encoding thread and the encoders' own threads.
#pragma once

struct CpuTimes {
    double process;  // every thread's, the ended ones included
    double drawing;  // the calling (main) thread and the driver's llvmpipe threads
};

// Call from the main thread.
CpuTimes ReadCpuTimes(void);
// The calling thread's CPU seconds.
double ThreadCpuSeconds(void);
