#pragma once
// tmat44: 4x4 matrix for the backplot view. Points are row vectors (x, y, z, 1) multiplied
// from the left; a view is built by post-multiplying one step after the other (M := M * T).

#include <array>

struct tmat44 {
    std::array<double, 16> m; ///< row order: m[0..3] is the first row

    double& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
    double operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
};

struct TVec4 {
    double x, y, z, w;
};

tmat44 IdentityMatrix();
tmat44 ZScaleMatrix(double s);
tmat44 ScaleMatrix(double s);
tmat44 TranslationMatrix(double a, double b, double c);
tmat44 RotationXMatrix(double theta);
tmat44 RotationYMatrix(double theta);
tmat44 RotationZMatrix(double theta);

/// a * b (apply a first, then b, to a row vector).
tmat44 Multiply(const tmat44& a, const tmat44& b);

/// The transposed cofactor matrix: the inverse times the determinant. Enough for turning
/// screen points back, because the homogeneous division cancels the determinant.
tmat44 Adjugate(const tmat44& a);

/// The row (x, y, z, 1) times m.
inline TVec4 TransformPoint(const tmat44& m, double x, double y, double z) {
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14], x * m[3] + y * m[7] + z * m[11] + m[15]};
}
