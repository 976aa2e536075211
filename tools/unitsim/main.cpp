// unitsim: plays a rack of KYT units on pseudo-terminals, for trying the program without
// hardware. Prints the ports as KYT_SERIAL_PORTS=... on stdout, logs every frame the units
// receive on stderr and runs until SIGINT or SIGTERM. Lines on stdin hold a unit's tube at a
// frequency, as a calibration standard would: "hold N HZ" (unit N counted from 1), "release N".

#include "tools/unitsim/simulated_rack.h"
#include "tools/unitsim/unit_calibration.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <pthread.h>

namespace {

using namespace kyt::unitsim;

// Printed to stdout for --help and to stderr after an unusable command line.
constexpr std::string_view Usage =
    "usage: unitsim --units N [--dir DIR] [--calibrations DIR] [--period-ms MS] [--speed X]\n"
    "               [--running]\n"
    "  --units N       number of simulated units (1..64)\n"
    "  --dir DIR       make a stable link ttyKYT<n> to each unit's port in DIR\n"
    "  --calibrations DIR  write each unit's calibration (<ID>.stdb) into DIR first\n"
    "  --period-ms MS  milliseconds between status packets (default 1000)\n"
    "  --speed X       simulated seconds per real second (default 1)\n"
    "  --running       the units start running (they send data packets at once)\n"
    "stdin: \"hold N HZ\" holds unit N's frequency at HZ, \"release N\" lets it follow its curve\n";

// The upper bound parseOptions enforces on --units.
constexpr std::size_t MaxUnits = 64;

// Defaults match the usage text. units stays 0 until a valid --units is seen, and parseOptions
// uses that to report the option as missing.
struct Options {
    std::size_t units = 0;
    std::filesystem::path dir;
    std::filesystem::path calibrations;
    long periodMs = 1000;
    double speed = 1;
    bool running = false;
};

// Accepts only text that from_chars consumes completely. "12x", an empty string, leading spaces, a
// leading '+' and values out of the type's range all give nullopt.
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
    // Every option except --help and --running takes the next argument as its value, and a
    // repeated option overrides its earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(Usage.data(), stdout);
            // --help exits with status 0 at once, before any later argument is checked.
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
        // i is moved onto the value here, so argv[i - 1] is the option name in the messages below.
        const std::string_view value = argv[++i];
        bool valid = true;
        if (name == "--units") {
            const auto n = parseNumber<std::size_t>(value);
            valid = n && *n >= 1 && *n <= MaxUnits;
            // value_or(0) keeps a bad number from being stored; the valid flag reports the error
            // before it would matter.
            options.units = n.value_or(0);
        } else if (name == "--dir") {
            valid = !value.empty();
            options.dir = value;
        } else if (name == "--calibrations") {
            valid = !value.empty();
            options.calibrations = value;
        } else if (name == "--period-ms") {
            const auto ms = parseNumber<long>(value);
            valid = ms && *ms > 0;
            options.periodMs = ms.value_or(0);
        } else if (name == "--speed") {
            const auto x = parseNumber<double>(value);
            // isfinite rejects the inf and nan spellings that from_chars can parse for double.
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
    // Any of the early returns above also leave the caller without Options.
    if (options.units == 0) {
        std::fprintf(stderr, "unitsim: --units is required\n");
        return std::nullopt;
    }
    return options;
}

// Writes bytes as upper-case hex pairs separated by spaces, e.g. {0xFF, 0x26} becomes "FF 26"; no
// bytes give an empty string.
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

// Follows the commands typed on stdin until it ends; `stopping` (under `mutex`) keeps them off
// a rack that is going.
void ReadCommands(SimulatedRack& rack, std::mutex& mutex, const bool& stopping) {
    std::string line;
    // Each line is parsed on its own, so a bad line is reported and skipped, and the loop ends
    // when stdin ends or the rack is stopping.
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        std::size_t unit = 0;
        long hz = 0;
        // A failed extraction leaves unit at 0 or sets the stream's fail flag, and the check below
        // rejects either.
        words >> command >> unit;
        // hz is read only for hold, so "release N" needs no third word; any words after the
        // expected ones are ignored.
        const bool hold = command == "hold" && bool(words >> hz);
        // The 0..99999 range is the five-digit range HoldFrequency clamps to.
        if ((!hold && command != "release") || !words || unit < 1 || unit > rack.size() || hz < 0 ||
            hz > 99999) {
            std::fprintf(stderr, "unitsim: not understood: %s\n", line.c_str());
            continue;
        }
        // Holding the mutex over both the stopping check and the call means main cannot set
        // stopping and stop the rack between the two.
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        // The user counts units from 1 and the rack indexes them from 0.
        rack[unit - 1].HoldFrequency(hold ? std::optional<long>(hz) : std::nullopt);
        std::fprintf(stderr, "unitsim: %s %s\n", rack[unit - 1].State().deviceID.c_str(),
                     hold ? ("held at " + std::to_string(hz) + " Hz").c_str() : "released");
    }
}

} // namespace

// Exits with 2 for an unusable command line, 1 when a calibration cannot be written or an
// exception escapes, and 0 after a stop signal.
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
        // These are the IDs the rack gives its units, so log lines and calibration file names
        // agree with the units.
        for (std::size_t n = 1; n <= options->units; ++n)
            ids.push_back(RackUnitID(n));
        std::mutex logMutex;
        // This runs on each unit's own thread. The line is built before locking, and the lock
        // keeps lines from different units from interleaving on stderr.
        config.onReceived = [&ids, &logMutex](std::size_t unit, const ReceivedFrame& frame) {
            const std::string line =
                "unitsim: " + ids[unit] + " " + std::string(HostCommandName(frame.command)) + " " +
                std::string(FrameStatusName(frame.status)) + ": " + hex(frame.bytes) + "\n";
            std::lock_guard lock(logMutex);
            std::fputs(line.c_str(), stderr);
        };

        // Written before the ports appear, so a host finds each unit's calibration at once.
        if (!options->calibrations.empty())
            for (const std::string& id : ids) {
                // Apart from the ID this is a default UnitConfig, as in the rack, which also
                // leaves the wavelength, blank frequency and calibration at their defaults.
                UnitConfig unit;
                unit.deviceID = id;
                std::string error;
                if (!WriteUnitCalibration(options->calibrations, unit, &error)) {
                    std::fprintf(stderr, "unitsim: %s\n", error.c_str());
                    return 1;
                }
            }
        // Constructing the rack opens every pseudo-terminal and link, and Start then launches each
        // unit's thread.
        SimulatedRack rack(config);
        rack.Start();
        // Printed and flushed only after the ports exist, so a reader of stdout can open them at
        // once.
        std::printf("KYT_SERIAL_PORTS=%s\n", rack.SerialPorts().c_str());
        std::fflush(stdout);

        // Static: the reader may still wake after main's scope has ended.
        static std::mutex commandMutex;
        static bool stopping = false;
        // Detached because the blocking getline has no clean way to be woken. The thread may still
        // be waiting on stdin when main returns, which is why its mutex and flag are static.
        std::thread(ReadCommands, std::ref(rack), std::ref(commandMutex), std::cref(stopping))
            .detach();

        int signal = 0;
        // SIGINT and SIGTERM are blocked in every thread, so they wait here instead of ending the
        // process with the units' threads still running.
        sigwait(&stopSignals, &signal);
        {
            // Set before Stop so that no hold or release reaches a unit while it is being stopped.
            std::lock_guard lock(commandMutex);
            stopping = true;
        }
        // Joins every unit's thread; the units themselves are destroyed when the try block ends.
        rack.Stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unitsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
