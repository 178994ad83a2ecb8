#pragma once
// Draws a frame into the window of the current OpenGL context: the frame as a
// texture, every window pixel showing the texel that MakeScaleMap gives it
// (nearest neighbour, aspect kept), black around it. The texel is picked by
// integer arithmetic in the fragment shader, so the picture is the processor
// path's to the pixel, whatever the GPU's texture-coordinate precision.

#include <memory>
#include <string>

#include "base/bitmap.h"
#include "base/geometry.h"

namespace varnel::sdl {

class GlFrameScaler {
 public:
  // With the context current; null and the reason in `failure` when the
  // context lacks what is needed (OpenGL 3.0, GLSL 1.30).
  static std::unique_ptr<GlFrameScaler> Create(std::string& failure);
  // Its GL objects go with the context, which is deleted after it.
  ~GlFrameScaler();
  GlFrameScaler(const GlFrameScaler&) = delete;
  GlFrameScaler& operator=(const GlFrameScaler&) = delete;

  // Uploads the frame and draws it over the whole drawable.
  void Draw(const base::Bitmap& frame, base::Size drawable);
  // Waits until the GPU has done everything asked of it.
  void Finish();

  struct Gl;

 private:
  explicit GlFrameScaler(std::unique_ptr<Gl> gl);

  std::unique_ptr<Gl> m_gl;
  base::Size m_textureSize;
  base::Size m_mapFor;
  base::Rect m_target;
};

}  // namespace varnel::sdl
