// The session display's frames drawn by our rasteriser and, side by side, by
// SDL's software renderer given the same triangles. A frame is a clear plus
// one figure; the rings are thirteen discs, the heaviest frame there is.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "renderer/software_rasteriser.h"
#include "tools/course/frame_command.h"

namespace {

using varnel::base::Bitmap;
using varnel::platform::PrimitiveType;
using varnel::platform::Vertex;
using varnel::renderer::SoftwareRasteriser;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kColour = 0xFF00FF80;

struct Draw {
  std::vector<Vertex> fan;
  std::uint32_t triangles = 0;
};

// The disc figure: centre, then 361 points at angles 359 down to -1 degrees.
Draw Disc(double radius, std::uint32_t colour) {
  Draw d;
  d.fan.push_back({400.0f, 300.0f, 0.0f, 1.0f, colour});
  for (int i = 1; i <= 361; ++i) {
    const float radians = static_cast<float>((360 - i) / 57.29577951308232);
    d.fan.push_back({static_cast<float>(400.0 + radius * std::cos(static_cast<double>(radians))),
                     static_cast<float>(300.0 - radius * std::sin(static_cast<double>(radians))),
                     0.0f, 1.0f, colour});
  }
  d.triangles = 360;
  return d;
}

Draw FullScreenQuad() {
  Draw d;
  for (const auto& [x, y] : {std::pair{400.0f, 300.0f},
                             {1.0f, 1.0f},
                             {799.0f, 1.0f},
                             {799.0f, 599.0f},
                             {1.0f, 599.0f},
                             {1.0f, 1.0f}}) {
    d.fan.push_back({x, y, 0.0f, 1.0f, kColour});
  }
  d.triangles = 4;
  return d;
}

// Concentric rings at full size: a coloured disc of radius 300, then black
// and coloured discs alternating inwards, 38 pixels apart.
std::vector<Draw> Rings() {
  std::vector<Draw> discs{Disc(300, kColour)};
  for (int i = 1; i <= 6; ++i) {
    discs.push_back(Disc(300 - 38 * i, kBlack));
    discs.push_back(Disc(300 - 38 * i - 5, kColour));
  }
  return discs;
}

// A code image: grey digits on black, with pure green blocks that the colour
// key has made transparent.
Bitmap CodeImage() {
  Bitmap b{kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool green = (x / 40 + y / 40) % 3 == 0;
      b.pixels.push_back(green ? 0x00000000u : ((x + y) % 5 == 0 ? 0xFF808080u : kBlack));
    }
  }
  return b;
}

// --- Ours -----------------------------------------------------------------

void DrawOurs(SoftwareRasteriser& r, const std::vector<Draw>& draws) {
  r.Clear(kBlack);
  for (const Draw& d : draws) r.DrawTriangles(PrimitiveType::TriangleFan, d.fan, 0, d.triangles);
}

void Ours(benchmark::State& state, const std::vector<Draw>& draws) {
  SoftwareRasteriser r(kWidth, kHeight);
  for (auto _ : state) {
    DrawOurs(r, draws);
    benchmark::DoNotOptimize(r.BackBuffer().pixels.data());
    benchmark::ClobberMemory();
  }
}

// The disc as a list of 360 separate triangles: each is scanned on its own,
// as any triangle of a list or of a fan in several colours is.
void OursDiscAsList(benchmark::State& state) {
  const Draw disc = Disc(300, kColour);
  std::vector<Vertex> list;
  for (std::size_t i = 1; i + 1 < disc.fan.size(); ++i) {
    list.insert(list.end(), {disc.fan[0], disc.fan[i], disc.fan[i + 1]});
  }
  SoftwareRasteriser r(kWidth, kHeight);
  for (auto _ : state) {
    r.Clear(kBlack);
    r.DrawTriangles(PrimitiveType::TriangleList, list, 0, disc.triangles);
    benchmark::DoNotOptimize(r.BackBuffer().pixels.data());
    benchmark::ClobberMemory();
  }
}

void OursSprite(benchmark::State& state) {
  SoftwareRasteriser r(kWidth, kHeight);
  const Bitmap image = CodeImage();
  for (auto _ : state) {
    r.DrawSprite(image, {0, 0, kWidth, kHeight}, {0, 0});
    benchmark::DoNotOptimize(r.BackBuffer().pixels.data());
    benchmark::ClobberMemory();
  }
}

// --- SDL's software renderer ------------------------------------------------

class SdlTarget {
 public:
  SdlTarget() {
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    m_renderer = m_surface ? SDL_CreateSoftwareRenderer(m_surface) : nullptr;
    if (!m_renderer) std::abort();
  }
  ~SdlTarget() {
    SDL_DestroyRenderer(m_renderer);
    SDL_FreeSurface(m_surface);
  }
  SdlTarget(const SdlTarget&) = delete;
  SdlTarget& operator=(const SdlTarget&) = delete;

  SDL_Renderer* renderer() const { return m_renderer; }
  const void* pixels() const { return m_surface->pixels; }

 private:
  SDL_Surface* m_surface = nullptr;
  SDL_Renderer* m_renderer = nullptr;
};

// The same fans as triangle lists of indices, which is what SDL takes.
struct SdlDraw {
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

std::vector<SdlDraw> ToSdl(const std::vector<Draw>& draws) {
  std::vector<SdlDraw> out;
  for (const Draw& d : draws) {
    SdlDraw s;
    for (const Vertex& v : d.fan) {
      const SDL_Color c{static_cast<Uint8>(v.colour >> 16), static_cast<Uint8>(v.colour >> 8),
                        static_cast<Uint8>(v.colour), 0xFF};
      s.vertices.push_back({{v.x, v.y}, c, {0.0f, 0.0f}});
    }
    for (int i = 0; i < static_cast<int>(d.triangles); ++i) {
      s.indices.insert(s.indices.end(), {0, i + 1, i + 2});
    }
    out.push_back(std::move(s));
  }
  return out;
}

void Sdl(benchmark::State& state, const std::vector<Draw>& draws) {
  SdlTarget target;
  const std::vector<SdlDraw> sdlDraws = ToSdl(draws);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(target.renderer(), 0, 0, 0, 0xFF);
    SDL_RenderClear(target.renderer());
    for (const SdlDraw& d : sdlDraws) {
      SDL_RenderGeometry(target.renderer(), nullptr, d.vertices.data(),
                         static_cast<int>(d.vertices.size()), d.indices.data(),
                         static_cast<int>(d.indices.size()));
    }
    SDL_RenderFlush(target.renderer());
    benchmark::DoNotOptimize(target.pixels());
    benchmark::ClobberMemory();
  }
}

void SdlSprite(benchmark::State& state) {
  SdlTarget target;
  const Bitmap image = CodeImage();
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()), kWidth,
                                         kHeight, 32, kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(target.renderer(), surface);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  const SDL_Rect rect{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    SDL_RenderCopy(target.renderer(), texture, &rect, &rect);
    SDL_RenderFlush(target.renderer());
    benchmark::DoNotOptimize(target.pixels());
    benchmark::ClobberMemory();
  }
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(surface);
}

// A whole frame of each figure at full size as the display draws it (the
// figure's vertices built, uploaded and drawn through the software device),
// plus the returned picture's copy.
void OursFigureFrame(benchmark::State& state) {
  varnel::tools::FrameOptions options;
  options.figure = static_cast<int>(state.range(0));
  options.size = 300;
  options.colour = 0;
  for (auto _ : state) {
    Bitmap frame = varnel::tools::RenderFrame(options, nullptr);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}

const std::vector<Draw> kNothing;
const std::vector<Draw> kDisc{Disc(300, kColour)};
const std::vector<Draw> kQuad{FullScreenQuad()};
const std::vector<Draw> kRings = Rings();

}  // namespace

BENCHMARK_CAPTURE(Ours, Clear, kNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sdl, Clear, kNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, DiscFrame, kDisc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sdl, DiscFrame, kDisc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, QuadFrame, kQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sdl, QuadFrame, kQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, RingsFrame, kRings)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sdl, RingsFrame, kRings)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursDiscAsList)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(SdlSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursFigureFrame)->DenseRange(1, 10)->Unit(benchmark::kMicrosecond);
