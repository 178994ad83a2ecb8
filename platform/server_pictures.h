#pragma once
// Pictures that the display server keeps for one window, each put into the
// window by a single copy request: a picture shown again costs the program no
// pixel work, only the request and a round trip.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/geometry.h"

namespace varnel::platform {

class ServerPictures {
 public:
  using PictureId = std::uint64_t;

  virtual ~ServerPictures() = default;
  // Readies room for that many pictures of this size, so that the first of
  // them is not late: the server (and the program) touch their memory now,
  // which at 3840x2160 takes the server a tenth of a second per picture.
  virtual void Prepare(base::Size size, std::size_t pictures) = 0;
  // Where the next picture is written, row after row, 0xAARRGGBB: memory
  // the server reads from (shared with it where it can). Empty when the
  // server refuses a picture of that size (no memory for it, any error).
  virtual std::span<std::uint32_t> NewPicture(base::Size size) = 0;
  // Hands the picture just written to the server, which keeps it, and
  // returns once the server has it; nothing is shown yet. Nothing on any
  // error.
  virtual std::optional<PictureId> KeepNew() = 0;
  // Copies a kept picture into the window and returns once the server has
  // done so; false on any error.
  virtual bool Show(PictureId picture) = 0;
  // The picture's room is kept for the next new one of its size.
  virtual void Drop(PictureId picture) = 0;
};

}  // namespace varnel::platform
