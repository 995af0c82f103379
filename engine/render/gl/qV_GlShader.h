#pragma once

#include "engine/render/gl/qV_Gl.h"

// A renderer program: texture x vertex colour (tinted) or the texture alone,
// positions through an orthographic projection.
class qV_GlShader {
  public:
    qV_GlShader() = default;
    ~qV_GlShader();
    qV_GlShader(const qV_GlShader&) = delete;
    qV_GlShader& operator=(const qV_GlShader&) = delete;

    [[nodiscard]] bool Create(bool tinted = true);
    void Release();
    void Use() const;
    // Row-major 4x4 for row vectors (translation in the fourth row).
    void SetProjection(const float m[16]) const;
    bool Ok() const { return program_ != 0; }

  private:
    GLuint program_ = 0;
    GLint projectionLocation_ = -1;
};
