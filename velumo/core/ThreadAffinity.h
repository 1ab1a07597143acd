#pragma once
// Pinning the calling thread to one processor.
//
// An index outside 0..1023 asks for an empty set, which the system refuses,
// so the thread's affinity then stays as it was. Nothing is reported either way.

namespace velumo {

void pin_thread_to_cpu(int cpu);

} // namespace velumo
