/*
 * Builds and owns one GL program from a shared vertex shader and one of two fragment shaders:
 * tinted (texture times vertex colour) or plain (texture alone). Create compiles both stages,
 * links them and deletes the stage objects, leaving only the program. Use makes the program
 * current. SetProjection loads the projection uniform, and since glUniform acts on the current
 * program, it must come after Use.
 */
#include "engine/render/gl/qV_GlShader.h"

#include "engine/core/Log.h"

namespace {

const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texCoord;
uniform mat4 projection;
out vec4 vColour;
out vec2 vTexCoord;
void main() {
    gl_Position = projection * vec4(position, 1.0);
    vColour = colour;
    vTexCoord = texCoord;
}
)";

const char* kTintedFragmentSource = R"(#version 330 core
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D image;
out vec4 fragColour;
void main() {
    fragColour = texture(image, vTexCoord) * vColour;
}
)";

// The same picture for vertices that are all opaque white. Software drivers
// copy such texels through a much cheaper path than they multiply them.
const char* kPlainFragmentSource = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D image;
out vec4 fragColour;
void main() {
    fragColour = texture(image, vTexCoord);
}
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The info log is cut to 511 characters. Returning 0 is what Create tests for failure.
    if (!ok) {
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof(info), nullptr, info);
        Log("Error. Could not compile the renderer's shader: %s", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

qV_GlShader::~qV_GlShader() {
    Release();
}

bool qV_GlShader::Create(bool tinted) {
    Release();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, tinted ? kTintedFragmentSource : kPlainFragmentSource);
    // When one stage fails, the other is deleted so that no shader object is left behind.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Deleting attached shaders only flags them; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log("Error. Could not link the renderer's shader.");
        Release();
        return false;
    }
    projectionLocation_ = glGetUniformLocation(program_, "projection");
    // The sampler uniform is set once to texture unit 0. glUniform needs the program current, so
    // Create leaves this program bound.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "image"), 0);
    return true;
}

void qV_GlShader::Release() {
    // Without a device the name is forgotten instead of deleted, because it may belong to a
    // context that is gone.
    if (program_ && qV_GlDeviceAvailable()) glDeleteProgram(program_);
    program_ = 0;
}

void qV_GlShader::Use() const {
    glUseProgram(program_);
}

void qV_GlShader::SetProjection(const float m[16]) const {
    // Our row-major array read column-major by GL is the transpose, which is
    // what column-vector GLSL needs for p * M with row vectors.
    glUniformMatrix4fv(projectionLocation_, 1, GL_FALSE, m);
}
