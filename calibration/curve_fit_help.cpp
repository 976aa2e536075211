/*
 * Holds the fixed caption and memo lines of each curve-fit dialog's help window. Each function
 * builds its text once, as a function-local static on first call, and returns a reference that
 * stays valid for the rest of the program.
 */
#include "calibration/curve_fit_help.h"

namespace kyt {

// Lines indented with three spaces continue the numbered item above them. Each empty string
// becomes a blank memo line between items.
const THelpText& RegFuncHelp() {
    static const THelpText help{"Regression model Help",
                                {"1. Select the regression function.",
                                 "   The relevant formula is displayed in blue.", "",
                                 "2. Some functions require additional parameters, such as the",
                                 "   degree of a polynomial. When you change these parameters,",
                                 "   the formula is automatically updated."}};
    return help;
}

// The two options named in quotes must match the captions of the algorithm dialog's check boxes
// for the advice to make sense.
const THelpText& AlgorithmHelp() {
    static const THelpText help{
        "Algorithms Help",
        {"1. Select the optimization algorithms and their options.", "",
         "2. If two algorithms are applied consecutively, the option",
         "   \"Initial parameters / Estimate\" must be unchecked before ",
         "   applying the second algorithm.", "",
         "3. The option \"Initial parameters / Show\" must be checked if you",
         "   wish to modify the initial parameters values and their bounds."}};
    return help;
}

// Names the "Value", "Minimum" and "Maximum" columns of the parameter grid.
const THelpText& ParamHelp() {
    static const THelpText help{
        "Initial parameters Help",
        {"1. If necessary, modify the initial parameter values estimated",
         "   by the program (column \"Value\").", "",
         "2. If necessary, modify the parameter bounds (columns \"Minimum\"",
         "   and \"Maximum\").", "",
         "To modify a value, click on its cell and enter the new value."}};
    return help;
}

// Shared by the selection dialogs and describes multi-selection with Ctrl and Shift.
const THelpText& SelectHelp() {
    static const THelpText help{
        "Selection Help",
        {"1. Click on the item to select.", "   It will appear on a blue background.", "",
         "   To select several items: click on each of them", "   while pressing the <Ctrl> key.",
         "", "   To select consecutive items, you may extend the selection:", "",
         "   - by dragging the mouse while pressing the left button", "",
         "   - by pressing the <Up arrow> or <Down arrow> key",
         "     together with the UpperCase key.", "",
         "2. Click on OK to validate your selection, or on Cancel to quit."}};
    return help;
}

// The error-bar item depends on the error model chosen elsewhere.
const THelpText& AspectHelp() {
    static const THelpText help{"Axes and Curves Help",
                                {"1. Select the variables to be plotted on the axes.", "",
                                 "2. Select the plotting style for the curves.", "",
                                 "3. Enter the number of points to be computed for plotting the",
                                 "   fitted curves.", "",
                                 "4. Indicate if an error bar must be displayed for each point,",
                                 "   by means of the standard deviations estimated by the program",
                                 "   from the selected error model."}};
    return help;
}

} // namespace kyt
