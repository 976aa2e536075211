// chime: writes "doorbell-1.WAV", the short two-tone chime a finished calibration standard
// plays, into the folder given (beside the program), for builds that ship no sound of their own.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Ding-dong: two decaying tones, 16-bit mono PCM.
std::vector<int16_t> Samples(int rate) {
    std::vector<int16_t> samples;
    const struct { double hz, seconds; } tones[] = {{659.25, 0.45}, {523.25, 0.7}};
    for (const auto& tone : tones) {
        const int n = int(tone.seconds * rate);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double envelope = std::exp(-4.0 * t) * std::min(1.0, t * 200);
            const double v = envelope * (0.7 * std::sin(2 * std::numbers::pi * tone.hz * t) +
                                         0.2 * std::sin(4 * std::numbers::pi * tone.hz * t));
            samples.push_back(int16_t(std::lround(v * 0.6 * 32767)));
        }
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: chime FOLDER\n", stderr);
        return 2;
    }
    constexpr int Rate = 22050;
    const std::vector<int16_t> samples = Samples(Rate);
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> wav{'R', 'I', 'F', 'F'};
    PutLE(wav, 36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        wav.push_back(uint8_t(c));
    PutLE(wav, 16, 4);       // format chunk size
    PutLE(wav, 1, 2);        // PCM
    PutLE(wav, 1, 2);        // mono
    PutLE(wav, Rate, 4);     // samples per second
    PutLE(wav, Rate * 2, 4); // bytes per second
    PutLE(wav, 2, 2);        // block align
    PutLE(wav, 16, 2);       // bits per sample
    for (char c : {'d', 'a', 't', 'a'})
        wav.push_back(uint8_t(c));
    PutLE(wav, dataBytes, 4);
    for (int16_t s : samples)
        PutLE(wav, uint16_t(s), 2);

    std::filesystem::create_directories(argv[1]);
    const std::filesystem::path file = std::filesystem::path(argv[1]) / "doorbell-1.WAV";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    return out ? 0 : 1;
}
