// SIGINT and SIGTERM as a stop request (see StopSignals.h).
#include "velumo/core/StopSignals.h"

#include <atomic>
#include <csignal>

namespace velumo {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

extern "C" void on_stop_signal(int signal) { received.store(signal, std::memory_order_relaxed); }

void install(int signal) {
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR
    sigaction(signal, &action, nullptr);
}

} // namespace

void install_stop_signal_handlers() {
    install(SIGINT);
    install(SIGTERM);
}

int stop_signal() { return received.load(std::memory_order_relaxed); }

int stopped_exit_status() { return 128 + stop_signal(); }

const char* stop_signal_name(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

void clear_stop_signal() { received.store(0, std::memory_order_relaxed); }

} // namespace velumo
