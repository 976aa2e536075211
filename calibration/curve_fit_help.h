#pragma once

#include <string>
#include <vector>

namespace kyt {

// The help window's text for one dialog: its caption and memo lines.
struct THelpText {
    std::string Caption;
    std::vector<std::string> Lines;
};

const THelpText& RegFuncHelp();
const THelpText& AlgorithmHelp();
const THelpText& ParamHelp();
const THelpText& SelectHelp();
const THelpText& AspectHelp();

} // namespace kyt
