// The deep-stack thread that pattern matching runs on (see PatternStack.h).
// The stack is mapped by hand, without reserving swap for it, so that its
// size costs address space only; the lowest page is a guard page.
#include "velumo/data/table/PatternStack.h"

#include <exception>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "velumo/core/AddressSanitizer.h"
#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// Runs a caller's function on a new thread with a very large stack and waits for it to end. The
// runner maps the stack, starts the thread above the guard page, joins it and only then lets the
// mapping go. A job record in the caller's frame carries the function in and the outcome back. The
// text length check stands apart: the runner does not call it.
constexpr size_t kStackBytes = VELUMO_ADDRESS_SANITIZER ? size_t{4} << 30 : size_t{1} << 30;

struct Job {
    const std::function<void()>* work = nullptr;
    bool                         ok   = false;
    std::string                  failure;
};

// An exception leaving a thread's start function would end the process, so failures become text
// that the waiting caller logs.
void* run_job(void* argument) {
    Job& job = *static_cast<Job*>(argument);
    try {
        (*job.work)();
        job.ok = true;
    } catch (const std::exception& e) {
        job.failure = e.what();
    } catch (...) {
        job.failure = "unknown error";
    }
    return nullptr;
}

// A stack mapping released when the object goes, whatever happened between.
class StackMapping {
public:
    StackMapping() {
        page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* memory =
            ::mmap(nullptr, kStackBytes + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED) return;
        memory_ = memory;
        ::mprotect(memory_, page_, PROT_NONE);
    }
    ~StackMapping() {
        if (memory_ != nullptr) ::munmap(memory_, kStackBytes + page_);
    }
    StackMapping(const StackMapping&)            = delete;
    StackMapping& operator=(const StackMapping&) = delete;

    // Stacks grow downwards on the usual platforms, so recursion that runs too deep hits the guard
    // page below this address and faults instead of overwriting other memory.
    void* usable() const { return memory_ == nullptr ? nullptr : static_cast<char*>(memory_) + page_; }

private:
    void*  memory_ = nullptr;
    size_t page_   = 4096;
};

} // namespace

bool pattern_text_fits(const std::string& text, const char* operation) {
    if (text.size() <= kMaxPatternTextBytes) return true;
    warning("'", operation, "' :: ", "text of ", text.size(), " bytes is longer than the ", kMaxPatternTextBytes,
            " bytes a pattern is matched against; not matched");
    return false;
}

bool run_on_pattern_stack(const char* operation, const std::function<void()>& work) {
    // pthreads does not free a stack supplied by its caller; this object unmaps it on return,
    // which must come after the join.
    const StackMapping stack;
    pthread_attr_t     attributes;
    bool               started = false;
    Job                job;
    job.work = &work;
    pthread_t thread{};
    if (stack.usable() != nullptr && ::pthread_attr_init(&attributes) == 0) {
        if (::pthread_attr_setstack(&attributes, stack.usable(), kStackBytes) == 0) {
            started = ::pthread_create(&thread, &attributes, run_job, &job) == 0;
        }
        ::pthread_attr_destroy(&attributes);
    }
    if (!started) {
        warning("'", operation, "' :: ", "could not start a thread for pattern matching");
        return false;
    }
    ::pthread_join(thread, nullptr);
    // The join has made the thread's writes to the job visible here, so no lock is needed.
    if (!job.ok) warning("'", operation, "' :: ", "pattern matching failed: ", job.failure);
    return job.ok;
}

} // namespace velumo
