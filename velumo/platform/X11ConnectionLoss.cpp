// The X server's loss as an ending: see X11ConnectionLoss.h.
#include "velumo/platform/X11ConnectionLoss.h"

#include <unistd.h>
#include <X11/Xlib.h>

#include <atomic>

#include "velumo/core/ProcessEnd.h"
#include "velumo/platform/VideoDrivers.h"
#include "velumo/platform/X11SessionWatch.h"

namespace velumo::platform {

namespace {

std::atomic<DisplayLossEnding> installed_ending{nullptr};
std::atomic<DisplayLossNotice> installed_notice{nullptr};
std::atomic<bool>              ending_taken{false};
std::atomic<bool>              lost{false};

void on_loss_heard() {
    lost.store(true);
    if (const DisplayLossNotice notice = installed_notice.load()) notice();
}

// Never returns: once this returns, Xlib exits the process itself (libX11
// 1.8's exit handler, XSetIOErrorExitHandler, would instead let the call
// go on against a dead connection).
int on_connection_lost(Display*) {
    lost.store(true);
    if (ending_taken.exchange(true)) {
        for (;;) ::pause();
    }
    const DisplayLossEnding ending = installed_ending.load();
    const int               status = ending != nullptr ? ending() : 1;
    end_process_now(status);
}

} // namespace

void end_on_display_loss(DisplayLossEnding ending, DisplayLossNotice notice) {
    if (current_video_driver() != "x11") return;
    installed_ending.store(ending);
    installed_notice.store(notice);
    XSetIOErrorHandler(&on_connection_lost);
    set_connection_lost_notice(&on_loss_heard);
    start_session_watch();
}

bool display_lost() { return lost.load(); }

} // namespace velumo::platform
