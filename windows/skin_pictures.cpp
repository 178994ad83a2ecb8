/*
 * Decodes a numbered JPEG resource into the caller's bitmap, which stays unchanged for a null
 * library or empty resource; a missing number throws.
 */
#include "windows/skin_pictures.h"

#include <string>

#include "platform/jpeg_decoder.h"

namespace varnel::windows {

void LoadSkinPicture(const platform::ResourceModule* library, int number, base::Bitmap& bitmap) {
  if (library == nullptr) return;
  const auto bytes = library->RcData(number);
  if (!bytes) throw platform::ResourceError("Resource " + std::to_string(number) + " not found");
  if (bytes->empty()) return;
  bitmap = platform::DecodeJpeg(*bytes);
}

}  // namespace varnel::windows
