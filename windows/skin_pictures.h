#pragma once
// The skin pictures of the main window, fetched by number from the resource
// library.

#include "base/bitmap.h"
#include "platform/resource_module.h"

namespace varnel::windows {

// Fills `bitmap` with the JPEG picture stored as raw-data resource `number`.
// Without a library, or for an empty resource, the bitmap is left as it was.
// Throws platform::ResourceError when the library has no such resource (or it
// is damaged), and platform::JpegError when its bytes are not a JPEG picture;
// the bitmap is then left as it was too.
void LoadSkinPicture(const platform::ResourceModule* library, int number, base::Bitmap& bitmap);

}  // namespace varnel::windows
