// A fuzz target's entry point run without the fuzzer, as a CTest test: every
// file of the corpus folders named on the command line, then a fixed number
// of inputs derived from them (bytes flipped, cut, repeated, spliced, or all
// random) from a fixed seed, so every run feeds the same inputs and a target
// that no longer holds fails at once. Before an input's check can kill the
// process, the input's name (and a derived input's bytes, in hex, to save
// into the corpus) is on the standard error; a sanitizer that ends the
// process with its own exit, not a signal, names it through its death
// callback. An input that runs longer than the time limit (10 s, as
// scripts/fuzz gives the fuzzer; 0 for none) is a fault too: a hang would
// otherwise run into CTest's limit without naming its input. For the same
// reason the whole replay may have a budget (none by default; CTest gives
// one below its own limit): when it runs out, the replay fails naming the
// input that runs and the slowest ones before it.
//
//   fuzz_<name>_replay [--derived N] [--timeout SECONDS] [--budget SECONDS] <corpus folder or file>...
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Present only where a sanitizer runtime is linked in; null otherwise.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

// What runs now, for the signal handler and the death callback: written
// before each input, emptied once the inputs are done.
char                 current_name[512];
std::vector<uint8_t> current_bytes;

// The slowest inputs so far, slowest first; changed only between inputs,
// while no alarm is set.
struct Timing {
    char      name[512];
    long long millis;
};
std::array<Timing, 5> slowest{};

unsigned long long    budget_seconds = 0;
volatile sig_atomic_t alarm_is_budget = 0;
volatile sig_atomic_t reported        = 0; // a sanitizer's callback and a signal after it say it once

void write_text(const char* text) {
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
}

void write_number(unsigned long long n) {
    char  digits[24];
    char* end = digits + sizeof(digits);
    char* p   = end;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (write(STDERR_FILENO, p, static_cast<size_t>(end - p)) < 0) return;
}

void write_seconds(long long millis) {
    write_number(static_cast<unsigned long long>(millis / 1000));
    write_text(".");
    const long long rest = millis % 1000;
    if (rest < 100) write_text(rest < 10 ? "00" : "0");
    write_number(static_cast<unsigned long long>(rest));
    write_text(" s");
}

// The input that runs: its name, and a derived input's bytes in hex.
void write_input() {
    write_text(current_name);
    write_text("\n");
    if (!current_bytes.empty()) {
        static const char digits[] = "0123456789abcdef";
        char              pair[2];
        for (uint8_t b : current_bytes) {
            pair[0] = digits[b >> 4];
            pair[1] = digits[b & 15];
            if (write(STDERR_FILENO, pair, 2) < 0) break;
        }
        write_text("\n");
    }
}

void report(const char* what) {
    if (reported) return;
    reported = 1;
    if (current_name[0] == '\0') {
        write_text("\nfuzz replay: the target failed after its last input\n");
        return;
    }
    write_text("\nfuzz replay: ");
    write_text(what);
    write_input();
}

void report_budget() {
    reported = 1;
    write_text("\nfuzz replay: the budget of ");
    write_number(budget_seconds);
    write_text(" s for the whole replay ran out on ");
    write_input();
    write_text("fuzz replay: the slowest inputs before it:\n");
    for (const Timing& timing : slowest) {
        if (timing.name[0] == '\0') break;
        write_text("  ");
        write_seconds(timing.millis);
        write_text("  ");
        write_text(timing.name);
        write_text("\n");
    }
}

void report_and_die(int signal) {
    if (signal == SIGALRM && alarm_is_budget) {
        report_budget();
    } else {
        report(signal == SIGALRM ? "the time limit ran out on " : "the target failed on ");
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A sanitizer that finds a fault ends the process itself (_exit under
// abort_on_error=0), past every signal handler.
void report_sanitizer_death() { report("the target failed on "); }

void note_time(long long millis) {
    auto place = std::find_if(slowest.begin(), slowest.end(),
                              [&](const Timing& t) { return t.name[0] == '\0' || t.millis < millis; });
    if (place == slowest.end()) return;
    std::move_backward(place, slowest.end() - 1, slowest.end());
    place->millis = millis;
    std::snprintf(place->name, sizeof(place->name), "%s", current_name);
}

// SplitMix64: small, and the same everywhere.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z          = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z          = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

// Each input in a block of its own exact size, as the fuzzer hands it over,
// so that the sanitizers see a read past its end. The alarm (none for a
// limit of 0 and no budget) ends the process through report_and_die: at
// the input's limit, or where the budget runs out if that comes first.
void run(const std::vector<uint8_t>& bytes, unsigned long long seconds, Clock::time_point deadline) {
    const std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    const Clock::time_point start = Clock::now();
    unsigned long long      limit = seconds;
    if (budget_seconds != 0) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start).count();
        if (left <= 0) {
            alarm_is_budget = 1;
            report_and_die(SIGALRM);
        }
        const auto budget_left = static_cast<unsigned long long>((left + 999) / 1000);
        if (limit == 0 || budget_left <= limit) {
            limit           = budget_left;
            alarm_is_budget = 1;
        }
    }
    alarm(static_cast<unsigned>(limit));
    LLVMFuzzerTestOneInput(block.get(), bytes.size());
    alarm(0);
    alarm_is_budget = 0;
    note_time(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A whole number from 0 to `most`, digits only; false for anything else.
bool parse_whole(const char* text, unsigned long long most, unsigned long long& value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno     = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > most) return false;
    value = parsed;
    return true;
}

std::vector<uint8_t> read_all(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> derive(Random& random, const std::vector<std::vector<uint8_t>>& corpus) {
    std::vector<uint8_t> bytes;
    if (corpus.empty() || random.below(4) == 0) {
        bytes.resize(random.below(random.below(2) ? 64 : 1024));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.next());
        return bytes;
    }
    bytes          = corpus[random.below(corpus.size())];
    const int edits = 1 + static_cast<int>(random.below(4));
    for (int i = 0; i < edits; ++i) {
        switch (random.below(5)) {
            case 0: // flip a bit
                if (!bytes.empty()) bytes[random.below(bytes.size())] ^= static_cast<uint8_t>(1u << random.below(8));
                break;
            case 1: // set a byte
                if (!bytes.empty()) bytes[random.below(bytes.size())] = static_cast<uint8_t>(random.next());
                break;
            case 2: // cut the end
                bytes.resize(random.below(bytes.size() + 1));
                break;
            case 3: { // repeat a stretch
                if (bytes.empty()) break;
                const size_t from = random.below(bytes.size());
                const size_t n    = 1 + random.below(std::min<size_t>(bytes.size() - from, 64));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random.below(bytes.size() + 1)),
                             bytes.begin() + static_cast<std::ptrdiff_t>(from),
                             bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
                break;
            }
            default: { // the end of another input
                const std::vector<uint8_t>& other = corpus[random.below(corpus.size())];
                bytes.resize(random.below(bytes.size() + 1));
                bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(random.below(other.size() + 1)),
                             other.end());
                break;
            }
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long long    derived = 0;
    unsigned long long    seconds = 10;
    std::vector<fs::path> paths;
    struct Option {
        const char*         name;
        unsigned long long  most;
        const char*         wants;
        unsigned long long* value;
    };
    const Option options[] = {
        {"--derived", 100000000, "a count of inputs from 0 to 100000000", &derived},
        {"--timeout", 3600, "whole seconds from 0 (no limit) to 3600", &seconds},
        {"--budget", 86400, "whole seconds from 0 (no budget) to 86400", &budget_seconds},
    };
    for (int i = 1; i < argc; ++i) {
        const Option* option = nullptr;
        for (const Option& o : options) {
            if (std::strcmp(argv[i], o.name) == 0) option = &o;
        }
        if (option == nullptr) {
            paths.emplace_back(argv[i]);
            continue;
        }
        const char* text = i + 1 < argc ? argv[++i] : "";
        if (!parse_whole(text, option->most, *option->value)) {
            std::fprintf(stderr, "fuzz replay: %s wants %s, not '%s'\n", option->name, option->wants, text);
            return 2;
        }
    }
    std::vector<fs::path> files;
    for (const fs::path& path : paths) {
        if (fs::is_directory(path)) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else if (fs::is_regular_file(path)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "fuzz replay: no corpus at '%s'\n", path.c_str());
            return 1;
        }
    }
    std::sort(files.begin(), files.end());

    for (int signal : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGTRAP, SIGALRM}) std::signal(signal, report_and_die);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(report_sanitizer_death);

    const Clock::time_point           deadline = Clock::now() + std::chrono::seconds(budget_seconds);
    std::vector<std::vector<uint8_t>> corpus;
    for (const fs::path& file : files) {
        corpus.push_back(read_all(file));
        std::snprintf(current_name, sizeof(current_name), "%s", file.c_str());
        run(corpus.back(), seconds, deadline);
    }
    Random random{0x5eed};
    for (size_t i = 0; i < derived; ++i) {
        current_bytes = derive(random, corpus);
        std::snprintf(current_name, sizeof(current_name), "derived input %zu of %llu", i + 1, derived);
        run(current_bytes, seconds, deadline);
    }
    current_name[0] = '\0';
    current_bytes.clear();
    std::printf("fuzz replay: %zu corpus files and %llu derived inputs held\n", files.size(), derived);
    return 0;
}
