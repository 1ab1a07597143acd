#pragma once
// The end of a process without exit handlers (std::_Exit), where a run
// ends from a watch over its way out, from inside a call that cannot
// return, or from a start-up that cannot go on: exit() would run the
// destructors of static objects that other threads still use, and its
// flush of every stream may wait for ever.
//
// What the C library holds is flushed first, and no flush may hold the end:
// standard output and error each as far as they take it at once
// (Logging.h), then every other C stream (a sketch's `FILE*` log), walked
// in the C library's own list of them: nothing else of the process is
// touched. A stream open for writing into a pipe, FIFO or terminal is first
// given a descriptor of its own that never waits for its reader (as a
// stop's log lines are), so a stream into a FIFO no one reads gives up what
// it cannot write at once, then and later, and the streams behind it are
// still flushed; a file is written whole. The descriptor given keeps its
// close-on-exec as it was. A socket cannot be opened again for one, nor a
// pseudo-terminal's master as itself (its node makes a new pair): the
// description it shares stops waiting only when the program wrote into it,
// and one the program only reads (standard input) or never wrote into keeps
// its flags for the process that handed it over. A stream the program only
// reads is passed over without its lock, which a thread blocked reading it
// (a console's) holds, and so is one another thread holds that has nothing
// written into it, whatever its mode (opened "r+", only read). A stream
// that another thread holds with something written into it (SDL's disk audio
// driver stuck in its write holds its file's stream for ever) is flushed
// after every other. Two waits are left that nothing here can cut: the wait
// for that thread to let it go, and a write that never returns (a file on a
// mount that stopped answering). So the flush runs on a thread of its own,
// and the end goes on without it once that thread has waited
// `end_flush_bound_ms` for another thread's lock, or, whatever it does,
// after `end_flush_last_bound_ms`: a flush that a busy machine only slows
// is let finish. Nothing else is flushed: a C++ stream's buffer
// (`std::ofstream`) or a library's own buffer is lost, and so are bytes a
// pipe's reader had not taken.
namespace velumo {

// how long by the clock the flush may wait for a lock that another thread
// holds (the time it is found blocked on one, neither running nor waiting
// for a processor)
inline constexpr int end_flush_bound_ms = 500;

// how long by the clock the end waits for the flush, whatever it does
inline constexpr int end_flush_last_bound_ms = 5000;

// Makes the thread that flushes, ahead of the end: one that ends from a
// thread that must not wait on the allocator's lock (the watch over
// untaken stops) has it made at its start. Once per process; false when
// it could not be made.
bool make_end_flusher();

// What the C library holds, flushed as above and within the same bounds:
// the end without exit handlers does it, and so does an end by a stop's
// default action (a second stop, or one nothing took in time), which would
// otherwise lose a sketch's `FILE*` log whole, and the end of a stopped
// run through exit(), whose own flush would wait for a reader that stopped
// reading. False when the flush was cut short: its thread may still hold
// the C library's list of streams, on which exit()'s own flush would wait.
// (Where no thread could be made for it, nothing is flushed.)
bool flush_c_streams_at_end();

[[noreturn]] void end_process_now(int status);

} // namespace velumo
