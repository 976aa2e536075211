/*
 * Supplies the four lists the profiling tests pick from by index: commands, comparisons, time
 * units and probability units, in the order Cmd values and editor choice numbers rely on.
 */
#pragma once

#include "experiment/profiling_program.h"

namespace kyt::test {

// The main window's profiling vocabularies, as the tests expect them.
inline TProfilingVocabulary Vocabulary() {
    return {{"Start", "Set temperature", "Hold for", "Fast set temperature", "Set meas. time",
             "If OD", "Stop", "Set speed", "Pause", "Set RS longitude", "Set volume",
             "Sound Alarm!", "Measure OD",
             "Random t\xC2\xB0"
             "C (1\xC2\xB0"
             "C)",
             "Random time (min)", "Random <=X, Goto", "If Growth rate"},
            {">", "<", ">=", "<=", "="},
            {"sec", "min", "hrs"},
            {"%", "10^-3%", "10^-6%", "10^-9%"}};
}

} // namespace kyt::test
