// unitsim: plays a rack of KYT units on pseudo-terminals, for trying the program without
// hardware. Prints the ports as KYT_SERIAL_PORTS=... on stdout, logs every frame the units
// receive on stderr and runs until SIGINT or SIGTERM.

#include "tools/unitsim/simulated_rack.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <pthread.h>

namespace {

using namespace kyt::unitsim;

constexpr std::string_view Usage =
    "usage: unitsim --units N [--dir DIR] [--period-ms MS] [--speed X] [--running]\n"
    "  --units N       number of simulated units (1..64)\n"
    "  --dir DIR       make a stable link ttyKYT<n> to each unit's port in DIR\n"
    "  --period-ms MS  milliseconds between status packets (default 1000)\n"
    "  --speed X       simulated seconds per real second (default 1)\n"
    "  --running       the units start running (they send data packets at once)\n";

constexpr std::size_t MaxUnits = 64;

struct Options {
    std::size_t units = 0;
    std::filesystem::path dir;
    long periodMs = 1000;
    double speed = 1;
    bool running = false;
};

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// nullopt (after saying why on stderr) when the command line is not usable.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(Usage.data(), stdout);
            std::exit(0);
        }
        if (name == "--running") {
            options.running = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "unitsim: %s needs a value\n", argv[i]);
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        bool valid = true;
        if (name == "--units") {
            const auto n = parseNumber<std::size_t>(value);
            valid = n && *n >= 1 && *n <= MaxUnits;
            options.units = n.value_or(0);
        } else if (name == "--dir") {
            valid = !value.empty();
            options.dir = value;
        } else if (name == "--period-ms") {
            const auto ms = parseNumber<long>(value);
            valid = ms && *ms > 0;
            options.periodMs = ms.value_or(0);
        } else if (name == "--speed") {
            const auto x = parseNumber<double>(value);
            valid = x && std::isfinite(*x) && *x > 0;
            options.speed = x.value_or(0);
        } else {
            std::fprintf(stderr, "unitsim: unknown option %s\n", argv[i - 1]);
            return std::nullopt;
        }
        if (!valid) {
            std::fprintf(stderr, "unitsim: invalid value for %s: %s\n", argv[i - 1], argv[i]);
            return std::nullopt;
        }
    }
    if (options.units == 0) {
        std::fprintf(stderr, "unitsim: --units is required\n");
        return std::nullopt;
    }
    return options;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(Usage.data(), stderr);
        return 2;
    }

    // Every thread inherits the blocked signals, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        RackConfig config;
        config.units = options->units;
        config.dir = options->dir;
        config.statusInterval = std::chrono::milliseconds(options->periodMs);
        config.timeScale = options->speed;
        config.running = options->running;
        std::vector<std::string> ids;
        for (std::size_t n = 1; n <= options->units; ++n)
            ids.push_back(RackUnitID(n));
        std::mutex logMutex;
        config.onReceived = [&ids, &logMutex](std::size_t unit, const ReceivedFrame& frame) {
            const std::string line =
                "unitsim: " + ids[unit] + " " + std::string(HostCommandName(frame.command)) + " " +
                std::string(FrameStatusName(frame.status)) + ": " + hex(frame.bytes) + "\n";
            std::lock_guard lock(logMutex);
            std::fputs(line.c_str(), stderr);
        };

        SimulatedRack rack(config);
        rack.Start();
        std::printf("KYT_SERIAL_PORTS=%s\n", rack.SerialPorts().c_str());
        std::fflush(stdout);

        int signal = 0;
        sigwait(&stopSignals, &signal);
        rack.Stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unitsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
