/*
 * Scales frames on the GPU: a vertex shader spans the target rectangle and a fragment shader picks
 * one texel for each pixel. Create loads the entry points, builds the program, then makes the
 * vertex array and texture, and leaves all of them bound. Draw binds nothing itself, so it relies
 * on that state and on the same context being current. It uploads the frame, blackens the drawable
 * and draws the rectangle that MakeScaleMap computes.
 */
#include "backends/sdl/gl_frame_scaler.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "backends/sdl/frame_scaling.h"

namespace varnel::sdl {

namespace {

// Corners of the target rectangle from the vertex number alone: no vertex
// buffer to fill.
constexpr const char* kVertexShader = R"(#version 130
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texel under each window pixel's centre, as MakeScaleMap computes it:
// (2x + 1) * frame / (2 * target), in integers.
constexpr const char* kFragmentShader = R"(#version 130
uniform sampler2D frame;
uniform ivec2 frameSize;
uniform ivec4 target;  // left, top from the window's top, width, height
uniform int windowHeight;
out vec4 colour;
void main() {
  int x = int(gl_FragCoord.x) - target.x;
  int y = windowHeight - 1 - int(gl_FragCoord.y) - target.y;
  ivec2 texel = ivec2(((2 * x + 1) * frameSize.x) / (2 * target.z),
                      ((2 * y + 1) * frameSize.y) / (2 * target.w));
  colour = vec4(texelFetch(frame, texel, 0).rgb, 1.0);
}
)";

}  // namespace

// The entry points used, taken through SDL's loader so that the program
// links no GL library (its start-up stays as it was).
struct GlFrameScaler::Gl {
  PFNGLGETSTRINGPROC GetString = nullptr;
  PFNGLGETERRORPROC GetError = nullptr;
  PFNGLVIEWPORTPROC Viewport = nullptr;
  PFNGLCLEARCOLORPROC ClearColor = nullptr;
  PFNGLCLEARPROC Clear = nullptr;
  PFNGLFINISHPROC Finish = nullptr;
  PFNGLPIXELSTOREIPROC PixelStorei = nullptr;
  PFNGLGENTEXTURESPROC GenTextures = nullptr;
  PFNGLDELETETEXTURESPROC DeleteTextures = nullptr;
  PFNGLBINDTEXTUREPROC BindTexture = nullptr;
  PFNGLTEXPARAMETERIPROC TexParameteri = nullptr;
  PFNGLTEXIMAGE2DPROC TexImage2D = nullptr;
  PFNGLTEXSUBIMAGE2DPROC TexSubImage2D = nullptr;
  PFNGLDRAWARRAYSPROC DrawArrays = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM2IPROC Uniform2i = nullptr;
  PFNGLUNIFORM4IPROC Uniform4i = nullptr;
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;

  // Stays 0 until MakeProgram has got past both compilations, which is how Create knows whether
  // there is a program to delete.
  GLuint program = 0;
  GLuint texture = 0;
  GLuint vertexArray = 0;
  // Uniform locations; -1 is the one value for which GL silently ignores a glUniform call.
  GLint frameSize = -1;
  GLint target = -1;
  GLint windowHeight = -1;

  // Looks up every entry even after one is missing, and returns false if any came back null.
  // Nothing else in this struct may be called before it has succeeded.
  bool Load() {
    bool all = true;
    // The cast takes its type from the member passed in, so a name paired with the wrong member
    // would still compile.
    auto load = [&all](auto& entry, const char* name) {
      entry =
          reinterpret_cast<std::remove_reference_t<decltype(entry)>>(SDL_GL_GetProcAddress(name));
      all = all && entry != nullptr;
    };
    load(GetString, "glGetString");
    load(GetError, "glGetError");
    load(Viewport, "glViewport");
    load(ClearColor, "glClearColor");
    load(Clear, "glClear");
    load(Finish, "glFinish");
    load(PixelStorei, "glPixelStorei");
    load(GenTextures, "glGenTextures");
    load(DeleteTextures, "glDeleteTextures");
    load(BindTexture, "glBindTexture");
    load(TexParameteri, "glTexParameteri");
    load(TexImage2D, "glTexImage2D");
    load(TexSubImage2D, "glTexSubImage2D");
    load(DrawArrays, "glDrawArrays");
    load(CreateShader, "glCreateShader");
    load(ShaderSource, "glShaderSource");
    load(CompileShader, "glCompileShader");
    load(GetShaderiv, "glGetShaderiv");
    load(GetShaderInfoLog, "glGetShaderInfoLog");
    load(DeleteShader, "glDeleteShader");
    load(CreateProgram, "glCreateProgram");
    load(AttachShader, "glAttachShader");
    load(LinkProgram, "glLinkProgram");
    load(GetProgramiv, "glGetProgramiv");
    load(GetProgramInfoLog, "glGetProgramInfoLog");
    load(UseProgram, "glUseProgram");
    load(DeleteProgram, "glDeleteProgram");
    load(GetUniformLocation, "glGetUniformLocation");
    load(Uniform1i, "glUniform1i");
    load(Uniform2i, "glUniform2i");
    load(Uniform4i, "glUniform4i");
    load(GenVertexArrays, "glGenVertexArrays");
    load(BindVertexArray, "glBindVertexArray");
    load(DeleteVertexArrays, "glDeleteVertexArrays");
    return all;
  }

  // Returns 0 with the compiler's log in `failure`, the failed shader already deleted; otherwise
  // the caller owns the shader.
  GLuint Compile(GLenum kind, const char* source, std::string& failure) {
    const GLuint shader = CreateShader(kind);
    ShaderSource(shader, 1, &source, nullptr);
    CompileShader(shader);
    GLint compiled = GL_FALSE;
    GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    // Zero-filled, so it reads as an empty string if the driver writes no log; longer logs are cut
    // to 1023 characters.
    std::vector<char> log(1024);
    GetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    failure = std::string("the shader does not compile: ") + log.data();
    DeleteShader(shader);
    return 0;
  }

  // On success the program is left current for Draw. After a failed link `program` keeps its name,
  // and the caller has to delete it.
  bool MakeProgram(std::string& failure) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, failure);
    if (!vertex) return false;
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader, failure);
    if (!fragment) {
      DeleteShader(vertex);
      return false;
    }
    program = CreateProgram();
    AttachShader(program, vertex);
    AttachShader(program, fragment);
    LinkProgram(program);
    // A shader still attached is only marked for deletion and goes when the program does, so both
    // can be dropped here whether or not the link worked.
    DeleteShader(vertex);
    DeleteShader(fragment);
    GLint linked = GL_FALSE;
    GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      std::vector<char> log(1024);
      GetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
      failure = std::string("the shaders do not link: ") + log.data();
      return false;
    }
    frameSize = GetUniformLocation(program, "frameSize");
    target = GetUniformLocation(program, "target");
    windowHeight = GetUniformLocation(program, "windowHeight");
    UseProgram(program);
    // Sets the current program's uniform, hence after UseProgram. Unit 0 is the active unit by
    // default, so it is where Create's BindTexture puts the texture.
    Uniform1i(GetUniformLocation(program, "frame"), 0);
    return true;
  }
};

GlFrameScaler::GlFrameScaler(std::unique_ptr<Gl> gl) : m_gl(std::move(gl)) {}

// Gl has no destructor that frees GL objects, so each failure path deletes by name what was made
// before it.
std::unique_ptr<GlFrameScaler> GlFrameScaler::Create(std::string& failure) {
  auto gl = std::make_unique<Gl>();
  if (!gl->Load()) {
    failure = "OpenGL 3.0 entry points are missing";
    return nullptr;
  }
  if (!gl->MakeProgram(failure)) {
    if (gl->program) gl->DeleteProgram(gl->program);
    return nullptr;
  }
  // A core profile context refuses to draw without a bound vertex array, even though the vertex
  // shader reads no attributes.
  gl->GenVertexArrays(1, &gl->vertexArray);
  gl->BindVertexArray(gl->vertexArray);
  gl->GenTextures(1, &gl->texture);
  gl->BindTexture(GL_TEXTURE_2D, gl->texture);
  // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture would
  // be incomplete.
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Pixels are 4 bytes each, so rows of any width meet this alignment and are read without
  // padding.
  gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // An error flag stays set until read, so this also catches errors from MakeProgram.
  // GL_INVALID_ENUM, for instance, is reported as "OpenGL error 1280 while setting up".
  if (const GLenum error = gl->GetError(); error != GL_NO_ERROR) {
    failure = "OpenGL error " + std::to_string(error) + " while setting up";
    gl->DeleteTextures(1, &gl->texture);
    gl->DeleteVertexArrays(1, &gl->vertexArray);
    gl->DeleteProgram(gl->program);
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<GlFrameScaler>(new GlFrameScaler(std::move(gl)));
}

// Defaulted here, where Gl is a complete type, as the unique_ptr needs; it makes no GL calls.
GlFrameScaler::~GlFrameScaler() = default;

void GlFrameScaler::Draw(const base::Bitmap& frame, base::Size drawable) {
  Gl& gl = *m_gl;
  // 0xAARRGGBB words: blue in the low byte, on any byte order.
  if (!(m_textureSize == base::Size{frame.width, frame.height})) {
    // A new frame size needs new texture storage, which this call allocates and fills.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, frame.pixels.data());
    m_textureSize = {frame.width, frame.height};
  } else {
    // Same size as the last upload: the existing storage is overwritten, not reallocated.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, frame.pixels.data());
  }
  if (!(m_mapFor == drawable)) {
    m_target = MakeScaleMap({frame.width, frame.height}, drawable).target;
    m_mapFor = drawable;
  }
  gl.Viewport(0, 0, drawable.width, drawable.height);
  // Clearing ignores the viewport, so the whole drawable turns black, bars included.
  gl.Clear(GL_COLOR_BUFFER_BIT);
  if (m_target.Empty()) return;
  gl.Uniform2i(gl.frameSize, frame.width, frame.height);
  gl.Uniform4i(gl.target, m_target.left, m_target.top, m_target.width, m_target.height);
  // Lets the shader turn GL's bottom-up rows into top-down ones. With a drawable 600 high and a
  // target at top 100, height 400, the viewport below starts at 600 - 100 - 400 = 100. The
  // target's top row is then GL row 499, and 600 - 1 - 499 - 100 gives y = 0.
  gl.Uniform1i(gl.windowHeight, drawable.height);
  // OpenGL counts rows from the bottom.
  gl.Viewport(m_target.left, drawable.height - m_target.top - m_target.height, m_target.width,
              m_target.height);
  // Vertices 0 to 3 become the corners (-1,-1), (1,-1), (-1,1) and (1,1), so the two triangles
  // fill exactly the viewport.
  gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Blocks the calling thread. GlPresenter calls it after the swap and reads the clock next, so the
// time it takes is not earlier than the end of the drawing.
void GlFrameScaler::Finish() { m_gl->Finish(); }

}  // namespace varnel::sdl
