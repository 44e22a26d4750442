/* LD_PRELOAD for bench/start_bench.sh: prints, once, the seconds from the process's start (its
 * first constructor) to the return of the first SDL_GL_SwapWindow, the first picture shown. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

static struct timespec started;
static int shown;

__attribute__((constructor)) static void Started(void) { clock_gettime(CLOCK_MONOTONIC, &started); }

void SDL_GL_SwapWindow(void *window)
{
    static void (*swap)(void *);
    if (!swap) swap = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    swap(window);
    if (!shown) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        fprintf(stderr, "FIRST_PICTURE %.4f\n", (double)(now.tv_sec - started.tv_sec) + (double)(now.tv_nsec - started.tv_nsec) / 1e9);
        shown = 1;
    }
}
