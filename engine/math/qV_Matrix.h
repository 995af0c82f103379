#pragma once

// 4x4 float matrix used with row vectors: a point p is transformed as p·M, so
// the translation sits in the fourth row. A * B means "apply A, then B".
struct qV_Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static qV_Matrix Identity() { return {}; }
    static qV_Matrix Translation(float x, float y);
    static qV_Matrix Scale(float sx, float sy);
    static qV_Matrix RotationZ(float radians);

    qV_Matrix operator*(const qV_Matrix& b) const;
    bool operator==(const qV_Matrix& o) const;

    // Full 4x4 inverse; false (and identity in out) when singular.
    bool Inverse(qV_Matrix& out) const;

    // X = m00·x + m10·y + m30, Y = m01·x + m11·y + m31.
    void TransformPoint(float x, float y, float& outX, float& outY) const {
        outX = m[0][0] * x + m[1][0] * y + m[3][0];
        outY = m[0][1] * x + m[1][1] * y + m[3][1];
    }
};

// Whether (px, py) lies inside the rectangle (x, y, w, h) transformed by m:
// even-odd rule over the four transformed edges, so rotation and non-uniform
// scale are followed exactly.
bool PointInTransformedRect(float px, float py, float x, float y, float w, float h, const qV_Matrix& m);
