// Thread priority on Linux: a nicer thread, which the scheduler gives the time the show leaves.
#include "platform/platform.h"

#include <sys/resource.h>
#include <unistd.h>

static const int BACKGROUND_NICENESS = 10;

void LowerThreadPriority(void)
{
    setpriority(PRIO_PROCESS, (id_t)gettid(), BACKGROUND_NICENESS);
}
