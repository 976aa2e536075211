/*
 * Column-major 4x4 float matrices for the 3D view. Each transform post-multiplies the current
 * matrix, as the legacy OpenGL calls do, so the transform called last is the first to act on a
 * vertex. ResetCameraMatrix composes the default view, and PerspectiveMatrix builds a symmetric
 * frustum projection.
 */
#include "views/camera3d.h"

#include <cmath>
#include <numbers>

namespace kyt {

void TMatrix4::LoadIdentity() {
    fM = {};
    fM[0] = fM[5] = fM[10] = fM[15] = 1;
}

void TMatrix4::Multiply(const std::array<double, 16>& r) {
    // The results go into a separate buffer because fM is still being read while they are formed.
    // Sums are taken in double and rounded to float once.
    std::array<float, 16> out{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double(fM[size_t(k * 4 + row)]) * r[size_t(c * 4 + k)];
            out[size_t(c * 4 + row)] = float(s);
        }
    fM = out;
}

void TMatrix4::Translate(double x, double y, double z) {
    Multiply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void TMatrix4::Scale(double x, double y, double z) {
    Multiply({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}

void TMatrix4::Rotate(double degrees, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // Writing !(len > 0) also rejects a NaN axis; a zero or invalid axis leaves the matrix
    // unchanged.
    if (!(len > 0))
        return;
    x /= len;
    y /= len;
    z /= len;
    const double a = degrees * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    Multiply({x * x * t + c, y * x * t + z * s, x * z * t - y * s, 0, //
              x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0, //
              x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0, //
              0, 0, 0, 1});
}

// Read bottom-up for a vertex: it is moved +8 in z, scaled by 0.35, turned 30° about −z and 300°
// about x, scaled by 0.2, then pushed 8 units down −z in front of the camera.
TMatrix4 ResetCameraMatrix() {
    TMatrix4 m;
    m.Translate(0, 0, -8);
    m.Scale(0.2);
    m.Rotate(300, 1, 0, 0);
    m.Rotate(30, 0, 0, -1);
    m.Scale(0.35);
    m.Translate(0, 0, 8);
    return m;
}

TMatrix4 PerspectiveMatrix(double width, double height) {
    TMatrix4 m;
    // Zero, negative or NaN sizes return a default-constructed matrix.
    if (!(width > 0 && height > 0))
        return m;
    // f = cot(15°) ≈ 3.73 gives a 30° vertical field of view.
    const double f = 1 / std::tan(15 * std::numbers::pi / 180);
    const double zNear = 1, zFar = 90;
    std::array<float, 16> p{};
    // Dividing by the aspect ratio keeps x undistorted; at 800×400, p[0] = f/2.
    p[0] = float(f / (width / height));
    p[5] = float(f);
    p[10] = float((zFar + zNear) / (zNear - zFar));
    // Putting −z into w gives the perspective divide; with near 1 and far 90, p[10] ≈ −1.02 and
    // p[14] ≈ −2.02.
    p[11] = -1;
    p[14] = float(2 * zFar * zNear / (zNear - zFar));
    return TMatrix4(p);
}

} // namespace kyt
