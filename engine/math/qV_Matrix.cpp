/*
 * Builds and combines the row-vector transforms of the object tree: factories start from the
 * identity default, products chain them, Inverse undoes one in double precision, and
 * PointInTransformedRect hit tests a rectangle through one.
 */
#include "engine/math/qV_Matrix.h"

#include <cmath>
#include <cstring>

qV_Matrix qV_Matrix::Translation(float x, float y) {
    qV_Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    return r;
}

qV_Matrix qV_Matrix::Scale(float sx, float sy) {
    qV_Matrix r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    return r;
}

qV_Matrix qV_Matrix::RotationZ(float a) {
    qV_Matrix r;
    float c = std::cos(a), s = std::sin(a);
    // Rows (cos, -sin) and (sin, cos): the engine's rotation sense.
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

qV_Matrix qV_Matrix::operator*(const qV_Matrix& b) const {
    qV_Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

bool qV_Matrix::operator==(const qV_Matrix& o) const {
    // Bitwise comparison: +0 and -0 differ, while a NaN entry equals the same NaN bits.
    return std::memcmp(m, o.m, sizeof(m)) == 0;
}

bool qV_Matrix::Inverse(qV_Matrix& out) const {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            a[i][j + 4] = (i == j) ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Partial pivoting takes the row with the largest magnitude in this column, which limits
        // rounding error.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // No pivot above 1e-12 means the matrix is singular (Scale(0, 1) has an all-zero first
        // column); out is reset to identity.
        if (std::fabs(a[pivot][col]) < 1e-12) {
            out = qV_Matrix{};
            return false;
        }
        if (pivot != col)
            for (int j = 0; j < 8; ++j)
                std::swap(a[col][j], a[pivot][j]);
        double inv = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j)
            a[col][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r][col];
            if (f == 0) continue;
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = static_cast<float>(a[i][j + 4]);
    return true;
}

bool PointInTransformedRect(float px, float py, float x, float y, float w, float h, const qV_Matrix& mat) {
    float cx[4], cy[4];
    const float lx[4] = {x, x + w, x + w, x};
    const float ly[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i)
        mat.TransformPoint(lx[i], ly[i], cx[i], cy[i]);
    bool inside = false;
    // Even-odd ray cast towards +x: an edge that spans py and crosses right of px flips inside;
    // horizontal edges fail the first test, so they never reach the division.
    for (int i = 0, j = 3; i < 4; j = i++) {
        if ((cy[i] > py) != (cy[j] > py) && px < (cx[j] - cx[i]) * (py - cy[i]) / (cy[j] - cy[i]) + cx[i])
            inside = !inside;
    }
    return inside;
}
