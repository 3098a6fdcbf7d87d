/*
 * Keeps the first stop signal in one atomic, written by the handler and polled by the search.
 */
#include "StopSignals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

extern "C" void NoteSignal(int signal) {
    int none = 0;
    // Succeeds only while the value is 0: SIGINT followed by SIGTERM leaves SIGINT.
    caught.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocking read or write could fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int CaughtStopSignal() { return caught.load(); }
