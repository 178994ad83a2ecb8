// JPEG decoding with the Windows Imaging Component, from memory. Before WIC
// sees the bytes, their markers are walked here: the picture's size is
// checked against the limits before anything is allocated for it (Wine's
// decoder decodes the whole picture as soon as it is handed the stream), and
// a file that ends before its end marker is refused, as the libjpeg backend
// refuses it, instead of being filled up with grey.

#include "platform/jpeg_decoder.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "backends/win32/wic_support.h"

namespace varnel::platform {

namespace {

using win32::ComFailure;
using win32::ComPtr;

[[noreturn]] void Fail(const std::string& reason) {
  throw JpegError("Cannot decode the JPEG picture: " + reason);
}

void Check(HRESULT result, const char* call) {
  if (FAILED(result)) Fail(ComFailure(call, result));
}

struct FrameSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

bool IsStartOfFrame(std::uint8_t marker) {
  // SOF0 to SOF15, but for DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The file's structure from its start marker to its end marker: segments by
// their lengths, each scan's entropy-coded data up to the marker after it.
// Throws JpegError on what libjpeg would refuse or warn about: no start
// marker, no frame before the first scan, a frame of no or too large a size,
// or an end before the end marker.
FrameSize WalkMarkers(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) Fail("not a JPEG file");
  const auto endsEarly = [] { Fail("the file ends early"); };
  FrameSize frame;
  bool sawFrame = false;
  bool sawScan = false;
  std::size_t at = 2;
  for (;;) {
    if (at >= n) endsEarly();
    if (bytes[at] != 0xFF) Fail("damaged data where a marker belongs");
    while (at < n && bytes[at] == 0xFF) ++at;  // fill bytes
    if (at >= n) endsEarly();
    const std::uint8_t marker = bytes[at++];
    if (marker == 0xD9) {  // end of image
      if (!sawScan) Fail("the file holds no picture");
      return frame;
    }
    if (marker == 0x01 || IsRestart(marker)) continue;  // no length follows
    if (marker == 0x00 || marker == 0xD8) Fail("damaged data where a marker belongs");
    if (n - at < 2) endsEarly();
    const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
    if (length < 2) Fail("a damaged marker segment");
    if (n - at < length) endsEarly();
    if (IsStartOfFrame(marker)) {
      if (sawFrame) Fail("more than one frame");
      if (length < 8) Fail("a damaged frame header");
      frame.height = std::int64_t{bytes[at + 3]} << 8 | bytes[at + 4];
      frame.width = std::int64_t{bytes[at + 5]} << 8 | bytes[at + 6];
      if (frame.width == 0 || frame.height == 0) Fail("the picture has no width or no height");
      if (frame.width > kMaxJpegSide || frame.height > kMaxJpegSide ||
          frame.width * frame.height > kMaxJpegPixels) {
        Fail("the picture is too large");
      }
      sawFrame = true;
    }
    at += length;
    if (marker != 0xDA) continue;  // not the start of a scan
    if (!sawFrame) Fail("a scan before the frame header");
    sawScan = true;
    // Entropy-coded data: an 0xFF in it is followed by a stuffed zero or is
    // a restart marker; any other marker ends the scan.
    for (;;) {
      if (at >= n) endsEarly();
      if (bytes[at] != 0xFF) {
        ++at;
        continue;
      }
      if (n - at < 2) endsEarly();
      const std::uint8_t next = bytes[at + 1];
      if (next == 0x00 || IsRestart(next)) {
        at += 2;
      } else if (next == 0xFF) {
        ++at;
      } else {
        break;
      }
    }
  }
}

std::uint32_t Opaque(unsigned r, unsigned g, unsigned b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

base::Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes) {
  const FrameSize size = WalkMarkers(bytes);
  if (bytes.size() > std::numeric_limits<DWORD>::max()) Fail("the file is too large");

  win32::ComScope com;  // first: released last, after every object below
  if (!com) Fail(com.Failure());
  std::string error;
  const ComPtr<IWICImagingFactory> factory = win32::MakeWicFactory(error);
  if (!factory) Fail(error);

  // WIC only reads the bytes it is given in memory.
  ComPtr<IWICStream> stream;
  Check(factory->CreateStream(stream.Out()), "CreateStream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                     static_cast<DWORD>(bytes.size())),
        "InitializeFromMemory");
  // The JPEG decoder itself, whatever else the bytes might look like.
  ComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.Out()), "CreateDecoder");
  Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand),
        "the decoder refused the data");
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Out()), "GetFrame");

  UINT width = 0;
  UINT height = 0;
  Check(frame->GetSize(&width, &height), "GetSize");
  if (width != size.width || height != size.height) Fail("the decoder read another size");

  base::Bitmap out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.assign(std::size_t{width} * height, 0);
  const UINT stride = width * 4;
  const UINT bufferSize = stride * height;  // at most 4 * kMaxJpegPixels
  auto* buffer = reinterpret_cast<BYTE*>(out.pixels.data());

  WICPixelFormatGUID format{};
  Check(frame->GetPixelFormat(&format), "GetPixelFormat");
  if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK)) {
    // The inks as the decoder gives them (0: none; Adobe's inverted files
    // are turned round already), mixed as the libjpeg backend mixes them
    // rather than through a colour profile.
    Check(frame->CopyPixels(nullptr, stride, bufferSize, buffer), "CopyPixels");
    for (std::uint32_t& pixel : out.pixels) {
      const unsigned c = 255u - (pixel & 0xFF);
      const unsigned m = 255u - (pixel >> 8 & 0xFF);
      const unsigned y = 255u - (pixel >> 16 & 0xFF);
      const unsigned k = 255u - (pixel >> 24);
      pixel = Opaque(c * k / 255, m * k / 255, y * k / 255);
    }
    return out;
  }

  // Blue, green, red and alpha bytes are 0xAARRGGBB on a little-endian
  // machine; a JPEG has no alpha, so every pixel is made opaque.
  ComPtr<IWICBitmapSource> converted;
  Check(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), converted.Out()),
        "WICConvertBitmapSource");
  Check(converted->CopyPixels(nullptr, stride, bufferSize, buffer), "CopyPixels");
  for (std::uint32_t& pixel : out.pixels) pixel |= 0xFF000000u;
  return out;
}

}  // namespace varnel::platform
