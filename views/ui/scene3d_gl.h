#pragma once

#include <QFont>

#include <cstdint>
#include <string_view>

namespace kyt {

class T3DView;

// Draws the 3D view's scene with the fixed-function calls into the context current on the
// calling thread. One renderer per context: it keeps that context's glyph display lists.
class T3DRenderer {
public:
    // Text draws with `font`'s outlines.
    explicit T3DRenderer(QFont font);
    T3DRenderer(const T3DRenderer&) = delete;
    T3DRenderer& operator=(const T3DRenderer&) = delete;

    // The state every frame starts from, and the glyph lists. Call once with the context
    // current.
    void Init();
    // Deletes the glyph lists; the context must be current.
    void Release();
    // The whole window of width x height pixels, the options panel `panelWidth` wide on the
    // left. The line width is set only for the window, not for pictures.
    void Paint(const T3DView& view, int width, int height, int panelWidth, bool forWindow);
    // Longest unit name seen, in characters.
    int32_t NameSizeMax() const { return fNameSizeMax; }

private:
    void BuildGlyphs();
    void Text(std::string_view utf8) const;

    QFont fFont;
    bool fReady = false;
    int32_t fNameSizeMax = 0;
};

} // namespace kyt
