#pragma once
// One processor of the test's, crowded at will with busy loops. A program
// started there (every thread and child of it, its watch over untaken stops
// too) runs on that processor alone and gets a share of it, as a thread of
// a machine busy on every core gets a share of the processor it runs on: a
// slow frame takes several times longer by the clock than what it ran. It
// is not such a machine: the program's threads never spread over the other
// processors, and every sketch started through it is held to the one
// processor, crowded or not. The loops end with the object.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

namespace velumo_test {

class CrowdedProcessor {
public:
    CrowdedProcessor() {
        sched_getaffinity(0, sizeof allowed_, &allowed_);
        CPU_ZERO(&one_);
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
            if (CPU_ISSET(cpu, &allowed_)) {
                CPU_SET(cpu, &one_);
                break;
            }
        }
    }
    ~CrowdedProcessor() {
        for (const pid_t loop : loops_) {
            ::kill(loop, SIGKILL);
            ::waitpid(loop, nullptr, 0);
        }
    }
    CrowdedProcessor(const CrowdedProcessor&)            = delete;
    CrowdedProcessor& operator=(const CrowdedProcessor&) = delete;

    // Runs `start` on the processor: what it starts (and every thread of that) runs there.
    pid_t start_there(const std::function<pid_t()>& start) const {
        sched_setaffinity(0, sizeof one_, &one_);
        const pid_t started = start();
        sched_setaffinity(0, sizeof allowed_, &allowed_);
        return started;
    }

    void crowd(int loops) {
        for (int loop = 0; loop < loops; ++loop) {
            loops_.push_back(start_there([] {
                const pid_t pid = ::fork();
                if (pid == 0) {
                    for (;;) busy_turns = busy_turns + 1;
                }
                return pid;
            }));
        }
    }

private:
    static inline volatile unsigned long busy_turns = 0;
    cpu_set_t                            allowed_{};
    cpu_set_t                            one_{};
    std::vector<pid_t>                   loops_;
};

} // namespace velumo_test
