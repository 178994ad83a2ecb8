#pragma once
// Pictures that the display server keeps for one window, each put into the
// window by a single copy request: a picture shown again costs the program no
// pixel work, only the request and a round trip.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/geometry.h"
#include "platform/present_stamp.h"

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
  // done so; false on any error. Where the server shows pictures on the
  // screen's refresh and tells when (ShowsOnRefresh), it returns once the
  // picture was shown, a refresh at most.
  virtual bool Show(PictureId picture) = 0;
  // Whether Show waits for the refresh that shows the picture.
  virtual bool ShowsOnRefresh() const { return false; }
  // When the picture of the last Show reached the screen, as the server told
  // it; nothing where it told nothing (then only the hand-over is known).
  virtual std::optional<PresentStamp> LastShown() const { return std::nullopt; }
  // The picture's room is kept for the next new one of its size.
  virtual void Drop(PictureId picture) = 0;
};

}  // namespace varnel::platform
