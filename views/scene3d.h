#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// Where the scene's elements stand, from the grid's size and the scale factors.
struct TSceneGeometry {
    long double s = 0; // row spacing; 0 without rows
    long double W = 0, D = 0, H = 0;
    long double CorrectionX = 0, CorrectionY = 0, CorrectionZ = 0;
};
TSceneGeometry SceneGeometry(int32_t rowsCount, long double xMax, long double zMax,
                             long double scaleWidth, long double scaleDepth,
                             long double scaleHeight);

// A cell's height: its value times the Z scale; a value that is not finite stands at 0.
long double CellHeight(long double value, long double scaleHeight);

struct TAxisLabel {
    int32_t at = 0; // the row (time axis) or the Z level (value axis)
    std::string text;
};
// Time axis: rows labelled with row x period minutes as "hh:mm".
std::vector<TAxisLabel> TimeLabels(int32_t rowsCount, int32_t yPosition, int32_t globalPeriod);
// Value axis: whole ODs, or growth rates x 100 shown in h^-1.
std::vector<TAxisLabel> ZLabels(bool growthView, long double zMax);

struct TRgb {
    float r = 0, g = 0, b = 0;
};
// The colour of a surface vertex of value v (OD, or growth rate x 100).
TRgb RampColor(long double v, bool autocolor, long double zMax);
// The colour of unit column c; columns past the palette take its last colour.
TRgb UnitColor(int32_t c);
inline constexpr int32_t PaletteSize = 48;

// The part of the window a screenshot shows: right of the options panel; none for a window too
// narrow to show any of the scene.
struct TRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
std::optional<TRect> ScreenshotRect(int32_t windowWidth, int32_t windowHeight);
// Rows read bottom first (RGB, byte aligned) as a picture's rows, top first.
std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& bottomFirst, int32_t width,
                              int32_t height);

// The options panel's scroll box: narrower once it no longer needs its bar.
int32_t ScrollBoxWidth(int32_t height);
// Where the window stands over the main window, from the main window's frame.
TRect WindowOverMain(const TRect& main);

// The UTF-16 code units a text draws with; characters from U+04AF up draw nothing.
std::u16string GlyphCodes(std::string_view utf8);
inline constexpr int32_t GlyphListBase = 1200;
inline constexpr int32_t GlyphCount = 1199;

} // namespace kyt
