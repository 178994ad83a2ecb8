#pragma once
// Pictures that the display server keeps for one window, each put into the
// window by a single copy request: a picture shown again costs the program no
// pixel work, only the request and a round trip.

#include <cstdint>
#include <optional>
#include <span>

#include "base/geometry.h"

namespace varnel::platform {

class ServerPictures {
 public:
  using PictureId = std::uint64_t;

  virtual ~ServerPictures() = default;
  // Where the next picture is written, row after row, 0xAARRGGBB: memory
  // the server reads from (shared with it where it can). Empty when the
  // server refuses a picture of that size (no memory for it, any error).
  virtual std::span<std::uint32_t> NewPicture(Size size) = 0;
  // Puts the picture just written into the window's top-left corner and
  // returns once the server has done so; the server then keeps a copy of it
  // (made after the return, so that the picture is not late). Nothing on any
  // error.
  virtual std::optional<PictureId> ShowNew() = 0;
  // Copies a kept picture into the window and returns once the server has
  // done so; false on any error.
  virtual bool Show(PictureId picture) = 0;
  virtual void Drop(PictureId picture) = 0;
};

}  // namespace varnel::platform
