// Speaks a text into a 16-bit mono WAV file and prints how fast it was
// rendered (seconds of speech per second of CPU).
//
// Usage: speech_speak [-p] [-s] [--once] [--speed N] [--pitch N] [--mouth N]
//                     [--throat N] [--rate HZ] [--pad MS] out.wav text...
//   -p  the text is phoneme code;  -s  sing mode;  --pad  silence at both ends;
//   --once  synthesise once and only write the file (no timing, which needs
//           repetitions to be measurable).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tarnwick/speech/SpeechSynthesize.h"

namespace {

void put32(FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool write_wav(const char* path, const std::vector<float>& frames, int rate, int pad) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const uint32_t bytes = static_cast<uint32_t>((frames.size() + 2 * static_cast<size_t>(pad)) * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, static_cast<uint32_t>(rate));
    put32(f, static_cast<uint32_t>(rate * 2));
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (int i = 0; i < pad; ++i) put16(f, 0);
    for (float v : frames) {
        float c = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(c * 32767.0f)));
    }
    for (int i = 0; i < pad; ++i) put16(f, 0);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    tarnwick::SpeechRequest r;
    int pad_ms = 0;
    bool once = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (!std::strcmp(argv[i], "-p")) r.phonemes = true;
        else if (!std::strcmp(argv[i], "-s")) r.sing = true;
        else if (!std::strcmp(argv[i], "--once")) once = true;
        else if (!std::strcmp(argv[i], "--speed") && i + 1 < argc) r.voice_speed = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--pitch") && i + 1 < argc) r.voice_pitch = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--mouth") && i + 1 < argc) r.mouth = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--throat") && i + 1 < argc) r.throat = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--pad") && i + 1 < argc) pad_ms = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) r.sample_rate = static_cast<float>(std::atof(argv[++i]));
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: %s [-p] [-s] [--once] [--speed N] [--pitch N] [--mouth N] [--throat N] [--rate HZ] [--pad MS] out.wav text...\n", argv[0]);
        return 2;
    }
    const char* out = argv[i++];
    std::string text;
    for (; i < argc; ++i) text += std::string(text.empty() ? "" : " ") + argv[i];
    r.text = text;

    // the synthesis is repeated so that the CPU time is long enough to measure
    const int repeat = once ? 1 : 50;
    const std::clock_t t0 = std::clock();
    auto samples = tarnwick::speech_synthesize(r);
    for (int k = 1; k < repeat; ++k) tarnwick::speech_synthesize(r);
    const double cpu = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC / repeat;
    if (!samples) {
        std::fprintf(stderr, "nothing to say\n");
        return 1;
    }
    const std::vector<float> frames = tarnwick::speech_player_frames(*samples);
    const int rate = tarnwick::speech_player_rate(*samples);
    if (!write_wav(out, frames, rate, pad_ms * rate / 1000)) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    if (once) return 0;
    const double seconds = static_cast<double>(frames.size()) / rate;
    std::printf("%.3f s of speech in %.4f s of CPU (%.0fx real time)\n", seconds, cpu, cpu > 0 ? seconds / cpu : 0.0);
    return 0;
}
