#pragma once
// PNG files encoded in memory by the Windows Imaging Component, for the
// tools on Windows.

#include <cstdint>
#include <string>
#include <vector>

#include "base/bitmap.h"

namespace varnel::win32 {

// The picture as an 8-bit RGB PNG; empty, with the reason in `error`, when
// it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const base::Bitmap& picture, std::string& error);

}  // namespace varnel::win32
