/*
 * Pure helpers for a 3D grid view. They give scene sizes and centring offsets from the row count
 * and scale factors, labels for the time and value axes, vertex and per-unit colours, screenshot
 * and window rectangles, a bottom-to-top row flip for pixel data, and the glyph codes a text draws
 * with. None of them keep state, and each result depends only on its arguments, so callers may use
 * them in any order.
 */
#include "views/scene3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kyt {

TSceneGeometry SceneGeometry(int32_t rowsCount, long double xMax, long double zMax,
                             long double scaleWidth, long double scaleDepth,
                             long double scaleHeight) {
    TSceneGeometry g;
    // All rows together span scaleDepth x 20, whatever their count: scaleDepth 1 and 40 rows give
    // s = 0.5 and D = 20. With no rows, s and D stay 0 instead of dividing by zero.
    g.s = rowsCount > 0 ? scaleDepth * 20 / rowsCount : 0;
    g.W = scaleWidth * xMax * 0.5L + 0.5L;
    g.D = rowsCount * g.s;
    // The height never drops below one scale step: a zMax under 1, or one that is NaN or infinite,
    // counts as 1.
    const long double top = std::isfinite(zMax) ? std::max(zMax, 1.0L) : 1.0L;
    g.H = top * scaleHeight + 0.5L;
    // Each correction is half its extent, so subtracting it centres the grid. X uses the unrounded
    // width, and a non-finite zMax centres Z at 0.
    g.CorrectionX = scaleWidth * xMax * 0.25L;
    g.CorrectionY = rowsCount * g.s * 0.5L;
    g.CorrectionZ = (std::isfinite(zMax) ? zMax : 0) * scaleHeight * 0.5L;
    return g;
}

long double CellHeight(long double value, long double scaleHeight) {
    return std::isfinite(value) ? value * scaleHeight : 0;
}

static std::string Clock(long long minutes) {
    char buf[48];
    // Hours under 10 get a leading zero, and the minutes are padded to two digits: 125 minutes
    // reads 02:05 and 725 reads 12:05.
    if (minutes < 600)
        std::snprintf(buf, sizeof buf, "%s%lld:%2.2lld", "0", minutes / 60, minutes % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%2.2lld", minutes / 60, minutes % 60);
    return buf;
}

std::vector<TAxisLabel> TimeLabels(int32_t rowsCount, int32_t yPosition, int32_t globalPeriod) {
    std::vector<TAxisLabel> out;
    const int32_t span = 8 * yPosition;
    // The label step a is rowsCount / (8 x yPosition) when that span lies inside the rows, else 1.
    // For example, 100 rows with yPosition 2 give span 16 and a = 6, so rows 6, 12, ... 96 are
    // labelled.
    const int32_t a = span > 0 && span < rowsCount ? rowsCount / span : 1;
    const int32_t last = ((rowsCount - 1) / a) * a;
    // No label fits when the step reaches past the last row. This happens with one row or none, or
    // with span 1, which makes a equal rowsCount.
    if ((rowsCount - 1) / a <= 0)
        return out;
    for (int32_t d = a; d <= last; d += a)
        out.push_back({d, Clock((long long)d * globalPeriod)});
    return out;
}

std::vector<TAxisLabel> ZLabels(bool growthView, long double zMax) {
    std::vector<TAxisLabel> out;
    if (!std::isfinite(zMax))
        return out;
    if (!growthView) {
        // Gives whole levels 1..trunc(zMax), capped at a million labels. A zMax below 1 still gets
        // a single label at level 1.
        const int32_t n = zMax >= 1 ? int32_t(std::min<long double>(std::trunc(zMax), 1e6)) : 1;
        for (int32_t i = 1; i <= n; ++i)
            out.push_back({i, std::to_string(i)});
        return out;
    }
    const long double tz = std::trunc(zMax);
    if (tz < 1)
        return out;
    const int32_t T = int32_t(std::min<long double>(tz, 1e6));
    // Once the top whole level reaches 5, growth labels step by a quarter of it. For example, zMax
    // 17.3 gives T 17, a 4, and labels at levels 4, 8, 12, 16 reading 0.04 to 0.16.
    const int32_t a = T < 5 ? 1 : T / 4;
    const int32_t count = T / a;
    for (int32_t k = 1; k <= count; ++k) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", k * a * 0.01);
        out.push_back({k * a, buf});
    }
    return out;
}

TRgb RampColor(long double v, bool autocolor, long double zMax) {
    auto rgb = [](long double r, long double g, long double b) {
        // Each channel is clamped to 0..1, so the ramp segments below never leave the colour
        // range.
        auto c = [](long double x) { return float(std::clamp<long double>(x, 0, 1)); };
        return TRgb{c(r), c(g), c(b)};
    };
    if (!std::isfinite(v))
        v = 0;
    // The fixed ramp runs over 0..4: blue to cyan, cyan to green, green to yellow, then yellow to
    // red. For example, v = 2.5 gives (0.5, 1, 0). Values above 4 clamp to red, and negatives stay
    // blue.
    if (!autocolor) {
        if (v > 3)
            return rgb(1, 4 - v, 0);
        if (v > 2)
            return rgb(v - 2, 1, 0);
        if (v > 1)
            return rgb(0, 1, 2 - v);
        if (v >= 0)
            return rgb(0, v, 1);
        return rgb(0, 0, 1);
    }
    // The same four segments are placed on quarters of zMax. With zMax 4 each branch reduces
    // exactly to the fixed ramp: v in (3,4] gives (1, 4 - v, 0).
    const long double m = zMax;
    if (v > 0.75L * m && v <= m)
        return rgb(1, m - v, 0);
    if (v > 0.5L * m && v <= 0.75L * m)
        return rgb(1 - (0.75L * m - v), 1, 0);
    if (v > 0.25L * m && v <= 0.5L * m)
        return rgb(0, 1, 0.5L * m - v);
    if (v >= 0 && v <= 0.25L * m)
        return rgb(0, 1 - (0.25L * m - v), 1);
    if (v < 0)
        return rgb(0, 0, 1);
    // Above zMax (only while zMax is stale): the top colour.
    return rgb(1, 0, 0);
}

TRgb UnitColor(int32_t c) {
    static constexpr std::array<TRgb, PaletteSize> palette{{
        {0.5f, 0.5f, 1},      {0.9f, 0.72f, 0},  {0.9f, 0, 0.72f},  {0, 0.36f, 0.91f},
        {0, 0.9f, 0},         {0.5f, 0.11f, 0},  {0.4f, 0, 0.5f},   {0, 0.4f, 0.5f},
        {0.42f, 0.7f, 0.01f}, {1, 0.3f, 1},      {0.3f, 0.86f, 1},  {0.2f, 1, 0.2f},
        {1, 0.5f, 0.82f},     {0.8f, 0.32f, 0},  {0.8f, 0, 0.32f},  {0.01f, 0, 0.91f},
        {0, 0.91f, 0.55f},    {0.3f, 0.18f, 0},  {0.4f, 0, 0.33f},  {0.08f, 0, 0.41f},
        {0.24f, 0.39f, 0},    {1, 0.3f, 0.58f},  {0.36f, 0.2f, 1},  {0.1f, 1, 0.65f},
        {0.99f, 0.4f, 0.4f},  {0.51f, 1, 0.51f}, {1, 0.2f, 0},      {0.59f, 0, 0.69f},
        {0, 0.12f, 0.3f},     {0.1f, 0.5f, 0},   {0.61f, 0, 0.25f}, {0, 0.14f, 0.73f},
        {0, 0.3f, 0.06f},     {1, 0.36f, 0.2f},  {0.64f, 0.1f, 1},  {0.39f, 1, 0.76f},
        {0.1f, 1, 1},         {0.3f, 0.44f, 1},  {0.72f, 0, 0.9f},  {0, 0.8f, 0.79f},
        {0, 0.71f, 0.13f},    {0.29f, 0, 0.07f}, {0.14f, 0, 0.7f},  {0, 0.5f, 0.3f},
        {1, 0.64f, 0.09f},    {1, 0.1f, 0.64f},  {0.1f, 0.64f, 1},  {0.46f, 1, 0.1f},
    }};
    // Out-of-range column numbers clamp: negatives take the first colour, and PaletteSize and
    // above take the last.
    return palette[size_t(std::clamp(c, 0, PaletteSize - 1))];
}

std::optional<TRect> ScreenshotRect(int32_t windowWidth, int32_t windowHeight) {
    // A window no wider than 348 or with no height has no area. Otherwise the area starts at x 300
    // and is 348 narrower than the window.
    if (windowWidth <= 348 || windowHeight <= 0)
        return std::nullopt;
    return TRect{300, 0, windowWidth - 348, windowHeight};
}

std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& bottomFirst, int32_t width,
                              int32_t height) {
    const size_t row = size_t(width) * 3;
    std::vector<uint8_t> out(bottomFirst.size());
    // Non-positive sizes or a buffer shorter than width x height x 3 give an empty result. A
    // longer buffer gives an output of its length whose bytes past the picture stay zero.
    if (width <= 0 || height <= 0 || bottomFirst.size() < row * size_t(height))
        return {};
    // Output row y comes from input row height - 1 - y, so with height 3, rows 0, 1, 2 come from
    // 2, 1, 0.
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(bottomFirst.begin() + ptrdiff_t(row * size_t(height - 1 - y)), row,
                    out.begin() + ptrdiff_t(row * size_t(y)));
    return out;
}

int32_t ScrollBoxWidth(int32_t height) {
    return height > 584 ? 290 : 303;
}

TRect WindowOverMain(const TRect& main) {
    // The window is inset 10 on each side, 141 from the top and 10 from the bottom, since 151 =
    // 141 + 10.
    return {main.x + 10, main.y + 141, main.width - 20, main.height - 151};
}

std::u16string GlyphCodes(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = uint8_t(s[i]);
        char32_t c;
        size_t n;
        // Decodes UTF-8 by lead byte: the lead's payload bits are kept, then each continuation
        // adds six bits. For example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else {
            // Four-byte characters (and stray bytes) are far above the glyph range.
            c = 0x10000;
            // A four-byte lead consumes its three continuations, and any other byte consumes only
            // itself. Because c starts at 0x10000, the result stays above the cut-off and nothing
            // is emitted.
            n = (b & 0xF8) == 0xF0 ? 4 : 1;
        }
        // A sequence cut off by the end of the text uses the bytes that are there. i still moves
        // past the end, which ends the loop.
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
        i += n;
        // Only code points below 0x4AF are kept, each as one UTF-16 unit; the rest are dropped,
        // not replaced.
        if (c < 0x4AF)
            out.push_back(char16_t(c));
    }
    return out;
}

} // namespace kyt
