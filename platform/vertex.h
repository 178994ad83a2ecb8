#pragma once
// The vertices the session display hands to the rasteriser: already in screen
// pixels (no transform), each with its own colour.

#include <cstddef>
#include <cstdint>

namespace varnel::platform {

// Laid out as the display's vertex stores hold them: position with rhw, then
// the diffuse colour (vertex format 0x44), 20 bytes each.
struct Vertex {
  float x = 0.0f;            // screen pixels, to the right
  float y = 0.0f;            // screen pixels, downwards
  float z = 0.0f;            // not used: there is no depth buffer
  float rhw = 1.0f;          // not used: the vertex is already transformed
  std::uint32_t colour = 0;  // 0xAARRGGBB
};

inline constexpr std::uint32_t kVertexFormat = 0x44;
static_assert(sizeof(Vertex) == 20);
static_assert(offsetof(Vertex, colour) == 16);

// How a run of vertices makes triangles. The values are those the display
// passes for each kind.
enum class PrimitiveType : std::uint32_t {
  TriangleList = 4,  // vertices 3k, 3k+1, 3k+2 make triangle k
  TriangleFan = 6,   // vertices 0, k+1, k+2 make triangle k
};

}  // namespace varnel::platform
