#pragma once

#include <array>
#include <cstddef>

namespace kyt {

// A 4x4 matrix stored column-major (element [col * 4 + row]) as the graphics library keeps it;
// each operation multiplies on the right, as the library's matrix calls do.
class TMatrix4 {
public:
    TMatrix4() { LoadIdentity(); }
    explicit TMatrix4(const std::array<float, 16>& m) : fM(m) {}

    void LoadIdentity();
    void Translate(double x, double y, double z);
    void Scale(double s) { Scale(s, s, s); }
    void Scale(double x, double y, double z);
    // Degrees about the axis (x, y, z), which need not be of unit length.
    void Rotate(double degrees, double x, double y, double z);
    void Multiply(const std::array<double, 16>& r);

    const std::array<float, 16>& Data() const { return fM; }
    float operator[](int i) const { return fM[std::size_t(i)]; }

private:
    std::array<float, 16> fM{};
};

// The camera after a reset: the scene seen from above the front left corner.
TMatrix4 ResetCameraMatrix();
// The perspective of the view: 30 degrees of field, near 1, far 90, for a drawing area of this
// size; the identity for an empty area.
TMatrix4 PerspectiveMatrix(double width, double height);

} // namespace kyt
