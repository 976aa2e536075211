/*
 * Holds the value rules of the unit setup frame: spin steps for the speed, the characters and
 * length a name may keep, a free nickname among the ports, the check of a volume against
 * calibration rows, and the run-time line. Each function stands alone and keeps no state; the only
 * data they share are the DevFrameRange limits.
 */
#include "experiment/dev_frame_rules.h"

#include "link/dlq_port.h"
#include "link/kyt_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kyt {

using namespace DevFrameRange;

int32_t SpeedStepDown(int32_t value) {
    // Example: 120 gives 70 and 90 gives 0, so the speed never steps below zero.
    return value < 2 * VelocityStep ? 0 : value - VelocityStep;
}

int32_t SpeedStepUp(int32_t value) {
    // Example: 20 gives 50, and 2380 gives 2400 rather than 2430.
    return value < VelocityStep ? VelocityStep : std::min(value + VelocityStep, VelocityMax);
}

bool NameCharAllowed(char32_t c) {
    return (c >= 33 && c <= 62) || (c >= 64 && c <= 125);
}

std::string FilterName(std::string_view text) {
    std::string kept;
    // Allowed characters are ASCII: every byte of a multi-byte sequence is refused on its own.
    for (char c : text)
        if (kept.size() < NameLength && NameCharAllowed(char32_t(static_cast<unsigned char>(c))))
            kept += c;
    return kept;
}

namespace {

bool NameTakenByOther(const TDLQPort& ports, std::string_view ID, std::string_view name) {
    // ports is the list head: the walk starts at its successor and stops on coming back round to
    // it, so the head itself is never compared. A unit with the same ID may keep its own name.
    for (const TDLQPort* p = ports.Next(); p != &ports; p = p->Next())
        if (SameText(p->NickName(), name) && !SameText(p->IDDevice(), ID))
            return true;
    return false;
}

} // namespace

std::string UniqueNickName(const TDLQPort& ports, std::string_view ID, std::string candidate) {
    while (NameTakenByOther(ports, ID, candidate)) {
        std::string base = candidate;
        int64_t n = 0;
        const size_t open = candidate.rfind('(');
        // open + 2 < size asks for at least one character between the brackets, so "A()" keeps its
        // whole text as its base.
        if (candidate.size() >= 3 && candidate.back() == ')' && open != std::string::npos &&
            open + 2 < candidate.size()) {
            const char* first = candidate.data() + open + 1;
            const char* last = candidate.data() + candidate.size() - 1;
            int64_t number = 0;
            const auto [end, error] = std::from_chars(first, last, number);
            // The digit test turns away a sign that from_chars would accept, and a number too
            // large for int64_t fails the parse; either way the whole candidate stays the base.
            // Example: a taken "Flask(2)" gives "Flask(3)", and "A(x)" gives "A(x)(1)".
            if (error == std::errc() && end == last &&
                std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) {
                base = candidate.substr(0, open);
                n = number;
            }
        }
        candidate = base + "(" + std::to_string(n + 1) + ")";
    }
    return candidate;
}

std::optional<TVolumeCorrection> CheckVolume(const TCoefficients& coefficients, int32_t volume,
                                             std::string_view ID) {
    bool any = false;
    long double smallest = 0;
    long double largest = 0;
    for (const auto& row : coefficients) {
        if (row.empty())
            continue;
        const long double v = std::nearbyint(row[0]);
        if (!std::isfinite(v))
            continue;
        smallest = any ? std::min(smallest, v) : v;
        largest = any ? std::max(largest, v) : v;
        any = true;
    }
    // Example: first entries 10.4 and 20.6 round to 10 and 21; volume 25 gets a correction to 10,
    // while volume 15 gets nothing.
    if (!any || (volume >= smallest && volume <= largest))
        return std::nullopt;
    const auto whole = [](long double v) { return std::to_string(static_cast<int64_t>(v)); };
    TVolumeCorrection correction;
    correction.Message = "The chosen volume for device " + std::string(ID) +
                         " is not calibrated. To get the results for the this volume, please "
                         "calibrate it first.\n\rAvailable volumes are from \"" +
                         whole(smallest) + "\" to \"" + whole(largest) +
                         "\".\n\rAvailable calibrated volume will be chosen.";
    correction.Volume = int32_t(smallest);
    return correction;
}

std::string RunTimeLine(int64_t minutes) {
    // A unit that has sent no data since the experiment started has no run time yet.
    minutes = std::max<int64_t>(minutes, 0);
    char text[64];
    // Example: 125 minutes give "Run time= 02:05 hh:mm"; past 99 hours the hour field simply
    // widens.
    std::snprintf(text, sizeof text, "Run time= %02lld:%02lld hh:mm",
                  static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    return text;
}

} // namespace kyt
