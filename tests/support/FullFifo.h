#pragma once
// A FIFO that is full and stays so, as a pipe into a paused pager
// (`2>&1 | less`) is: whoever writes to it next waits for a reader that
// does not read.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velumo_test {

// Writes into the FIFO at `path` until a write would wait. The caller holds
// its reader open and never reads, so it stays full. false when no writer
// could be opened (no reader holds it).
//
// Page-sized writes fill every page of the pipe, but when another writer's
// short line took the last page, a short write still fits in that page's
// rest (Linux adds it to the last page), though the pipe no longer polls as
// writable: single bytes then fill that rest, so that no write of any size
// fits.
inline bool fill_fifo(const std::filesystem::path& path) {
    const int filler = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (filler < 0) return false;
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, "f", 1) > 0) {
    }
    ::close(filler);
    return true;
}

} // namespace velumo_test
