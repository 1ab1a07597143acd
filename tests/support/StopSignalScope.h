#pragma once
// The framework's stop handlers (velumo/core/StopSignals.h) in a test
// process, for as long as the object lives: installed with no stop arrived,
// and the process's own dispositions of the stop signals and SIGPIPE put back
// afterwards, with the stop forgotten. `raise_stop` then stands for a user's
// CTRL+C or closed terminal; a signal that would end the test process
// instead (its handler missing) is not raised, and the test fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>

#include "velumo/core/StopSignals.h"

namespace velumo_test {

inline bool stop_signal_is_handled(int signal) {
    struct sigaction now{};
    sigaction(signal, nullptr, &now);
    return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

inline void raise_stop(int signal) {
    if (!stop_signal_is_handled(signal)) {
        ADD_FAILURE() << "signal " << signal << " has no handler: raising it would end the test program";
        return;
    }
    std::raise(signal);
}

class StopSignalScope {
public:
    StopSignalScope() {
        std::copy(std::begin(velumo::stop_signals), std::end(velumo::stop_signals), signals_);
        signals_[count - 1] = SIGPIPE;
        for (size_t i = 0; i < count; ++i) sigaction(signals_[i], nullptr, &previous_[i]);
        velumo::install_stop_signal_handlers();
        velumo::clear_stop_signal();
    }
    ~StopSignalScope() {
        velumo::clear_stop_signal();
        for (size_t i = 0; i < count; ++i) sigaction(signals_[i], &previous_[i], nullptr);
    }
    StopSignalScope(const StopSignalScope&)            = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;

private:
    static constexpr size_t count = std::size(velumo::stop_signals) + 1;
    int                     signals_[count]{};
    struct sigaction        previous_[count]{};
};

} // namespace velumo_test
