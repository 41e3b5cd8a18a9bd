/*
 * Builds the 4x4 row-major matrices of the backplot view: identity, scalings, translation and
 * rotations about X, Y and Z, plus their product and adjugate. Points are row vectors multiplied
 * from the left, so the translation sits in the last row, m[12..14]. A view is built by chaining
 * these matrices through Multiply.
 */
#include "backplot/Matrix44.h"

#include <cmath>

tmat44 IdentityMatrix() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

tmat44 ZScaleMatrix(double s) {
    tmat44 r = IdentityMatrix();
    r[10] = s;
    return r;
}

tmat44 ScaleMatrix(double s) {
    tmat44 r = IdentityMatrix();
    r[0] = r[5] = r[10] = s;
    return r;
}

tmat44 TranslationMatrix(double a, double b, double c) {
    tmat44 r = IdentityMatrix();
    r[12] = a;
    r[13] = b;
    r[14] = c;
    return r;
}

// With row vectors, (0, 1, 0) maps to (0, cos, sin), so a positive angle turns Y toward Z.
tmat44 RotationXMatrix(double theta) {
    tmat44 r = IdentityMatrix();
    r[5] = std::cos(theta);
    r[6] = std::sin(theta);
    r[9] = -std::sin(theta);
    r[10] = std::cos(theta);
    return r;
}

tmat44 RotationYMatrix(double theta) {
    tmat44 r = IdentityMatrix();
    r[0] = std::cos(theta);
    r[2] = -std::sin(theta);
    r[8] = std::sin(theta);
    r[10] = std::cos(theta);
    return r;
}

tmat44 RotationZMatrix(double theta) {
    tmat44 r = IdentityMatrix();
    r[0] = std::cos(theta);
    r[1] = std::sin(theta);
    r[4] = -std::sin(theta);
    r[5] = std::cos(theta);
    return r;
}

// r[i][j] is row i of a times column j of b. The order matters: a row vector passes through a
// first, then b.
tmat44 Multiply(const tmat44& a, const tmat44& b) {
    tmat44 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

namespace {

// Determinant of the 3x3 minor of `a` without row `row` and column `col`.
double Minor(const tmat44& a, int row, int col) {
    double v[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0; j < 4; ++j) {
            if (j == col) continue;
            v[n++] = a[i * 4 + j];
        }
    }
    // Cofactor expansion of the 3x3 along its first row, with v holding the minor row by row.
    return v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
           v[2] * (v[3] * v[7] - v[4] * v[6]);
}

} // namespace

tmat44 Adjugate(const tmat44& a) {
    tmat44 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            // Storing into [j][i] instead of [i][j] transposes the cofactors, so the adjugate
            // comes out in one pass.
            r[j * 4 + i] = sign * Minor(a, i, j); // transposed cofactor
        }
    return r;
}
