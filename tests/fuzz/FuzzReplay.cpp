// A fuzz target's entry point run without the fuzzer, as a CTest test: every
// file of the corpus folders named on the command line, then a fixed number
// of inputs derived from them (bytes flipped, cut, repeated, spliced, or all
// random) from a fixed seed, so every run feeds the same inputs and a target
// that no longer holds fails at once. Before an input's check can kill the
// process, the input's name (and a derived input's bytes, in hex, to save
// into the corpus) is on the standard error. An input that runs longer than
// the time limit (10 s, as scripts/fuzz gives the fuzzer) is a fault too: a
// hang would otherwise run into CTest's limit without naming its input.
//
//   fuzz_<name>_replay [--derived N] [--timeout SECONDS] <corpus folder or file>...
#include <algorithm>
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

namespace {

namespace fs = std::filesystem;

// What runs now, for the signal handler: written before each input.
char current_name[512];
std::vector<uint8_t> current_bytes;

void write_text(const char* text) {
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
}

void report_and_die(int signal) {
    write_text(signal == SIGALRM ? "\nfuzz replay: the time limit ran out on " : "\nfuzz replay: the target failed on ");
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
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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
// limit of 0) ends the process through report_and_die.
void run(const std::vector<uint8_t>& bytes, unsigned seconds) {
    const std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    alarm(seconds);
    LLVMFuzzerTestOneInput(block.get(), bytes.size());
    alarm(0);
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
    size_t                derived = 0;
    unsigned              seconds = 10;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--derived") == 0 && i + 1 < argc) {
            derived = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            paths.emplace_back(argv[i]);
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

    std::vector<std::vector<uint8_t>> corpus;
    for (const fs::path& file : files) {
        corpus.push_back(read_all(file));
        std::snprintf(current_name, sizeof(current_name), "%s", file.c_str());
        run(corpus.back(), seconds);
    }
    Random random{0x5eed};
    for (size_t i = 0; i < derived; ++i) {
        current_bytes = derive(random, corpus);
        std::snprintf(current_name, sizeof(current_name), "derived input %zu of %zu", i + 1, derived);
        run(current_bytes, seconds);
    }
    std::printf("fuzz replay: %zu corpus files and %zu derived inputs held\n", files.size(), derived);
    return 0;
}
