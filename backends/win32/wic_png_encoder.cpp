// PNG encoding with the Windows Imaging Component into a stream on memory,
// the picture handed over a band of rows at a time as 8-bit BGR.

#include "backends/win32/wic_png_encoder.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "backends/win32/wic_support.h"

namespace varnel::win32 {

namespace {

// Rows converted and handed to the encoder at once.
constexpr int kBandRows = 64;

// The encoding itself; false with the reason in `error`.
bool Encode(const base::Bitmap& picture, std::vector<std::uint8_t>& bytes, std::string& error) {
  // Returns true on failure, so that calls can be chained with ||: the first one that fails ends
  // the chain, and its name and the system's text are left in `error`.
  const auto failed = [&error](const char* call, HRESULT result) {
    if (SUCCEEDED(result)) return false;
    error = ComFailure(call, result);
    return true;
  };
  ComScope com;  // first: released last, after every object below
  if (!com) {
    error = com.Failure();
    return false;
  }
  const ComPtr<IWICImagingFactory> factory = MakeWicFactory(error);
  if (!factory) return false;

  // TRUE ties the memory block to the stream: it is freed with the stream's last reference. The
  // handle fetched from the stream further down is therefore only borrowed and must not be freed
  // here.
  ComPtr<IStream> stream;
  if (failed("CreateStreamOnHGlobal", CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())))
    return false;
  ComPtr<IWICBitmapEncoder> encoder;
  if (failed("CreateEncoder",
             factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) ||
      failed("Initialize", encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache))) {
    return false;
  }
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (failed("CreateNewFrame", encoder->CreateNewFrame(frame.Out(), options.Out())) ||
      failed("Initialize", frame->Initialize(options.Get())) ||
      failed("SetSize",
             frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)))) {
    return false;
  }
  // SetPixelFormat takes the format by pointer and may write back another one that the encoder
  // prefers, and still succeed. The comparison below is needed because the loop lays its bytes out
  // as BGR and nothing else.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (failed("SetPixelFormat", frame->SetPixelFormat(&format))) return false;
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    error = "the PNG encoder does not take 8-bit RGB";
    return false;
  }

  // Rows are packed without padding: a picture 5 pixels wide has a stride of 15 bytes.
  const std::size_t stride = std::size_t(picture.width) * 3;
  std::vector<BYTE> band(stride * std::size_t(std::min(kBandRows, picture.height)));
  // WritePixels goes on from the row after the last one written, so the bands must be handed over
  // from the top down and without gaps. A height of 150 goes as 64, 64 and 22 rows; only the last
  // band may be shorter, and the buffer is reused for each.
  for (int top = 0; top < picture.height; top += kBandRows) {
    const int rows = std::min(kBandRows, picture.height - top);
    BYTE* to = band.data();
    const std::uint32_t* from = picture.pixels.data() + std::size_t(top) * picture.width;
    for (std::size_t i = 0; i < std::size_t(rows) * picture.width; ++i, to += 3) {
      // The lowest byte of a pixel is blue and comes first; the top byte is dropped. 0x00112233
      // becomes the bytes 33 22 11.
      to[0] = static_cast<BYTE>(from[i]);
      to[1] = static_cast<BYTE>(from[i] >> 8);
      to[2] = static_cast<BYTE>(from[i] >> 16);
    }
    if (failed("WritePixels", frame->WritePixels(static_cast<UINT>(rows), static_cast<UINT>(stride),
                                                 static_cast<UINT>(stride * rows), band.data()))) {
      return false;
    }
  }
  // The order matters: the frame has to be committed before the encoder, whose own commit finishes
  // the file in the stream. The size and the bytes are read only after both.
  if (failed("Commit", frame->Commit()) || failed("Commit", encoder->Commit())) return false;

  // The stream's memory may be larger than what was written into it.
  STATSTG stat{};
  if (failed("Stat", stream->Stat(&stat, STATFLAG_NONAME))) return false;
  HGLOBAL memory = nullptr;
  if (failed("GetHGlobalFromStream", GetHGlobalFromStream(stream.Get(), &memory))) return false;
  const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
  const void* data = GlobalLock(memory);
  if (!data) {
    error = "the encoded picture cannot be read";
    return false;
  }
  bool copied = true;
  // The exception is held here so that GlobalUnlock runs on this path too; the failure is then
  // told through the return value.
  try {
    bytes.assign(static_cast<const std::uint8_t*>(data),
                 static_cast<const std::uint8_t*>(data) + size);
  } catch (const std::bad_alloc&) {
    copied = false;
  }
  GlobalUnlock(memory);
  if (!copied) error = "out of memory";
  return copied;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const base::Bitmap& picture, std::string& error) {
  std::vector<std::uint8_t> bytes;
  // Encode reads width times height pixels without checking again, so the vector must hold exactly
  // that many.
  if (picture.Empty() ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    error = "empty picture";
    return bytes;
  }
  // Every count the encoder takes is 32 bits wide.
  if (std::size_t(picture.width) * 3 * kBandRows > std::numeric_limits<UINT>::max()) {
    error = "the picture is too wide";
    return bytes;
  }
  // The band buffer and the error strings can throw as well. Both failure paths clear the bytes,
  // as an empty result is how the caller learns of a failure.
  try {
    if (!Encode(picture, bytes, error)) bytes.clear();
  } catch (const std::bad_alloc&) {
    bytes.clear();
    error = "out of memory";
  }
  return bytes;
}

}  // namespace varnel::win32
