// Thread-to-processor pinning (see ThreadAffinity.h).
#include "velumo/core/ThreadAffinity.h"

#include <pthread.h>
#include <sched.h>

namespace velumo {

void pin_thread_to_cpu(int cpu) {
    cpu_set_t set; // 1024 entries
    CPU_ZERO(&set);
    // CPU_SET runs only for an index the set has room for; -1 or 1024 leaves the set empty.
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
    (void)pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

} // namespace velumo
