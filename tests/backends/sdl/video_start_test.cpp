// Starting the video where there is no desktop to show windows on: the
// failure says why and what was tried, at once, and leaves no video running.

#include "backends/sdl/video_start.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/scoped_env.h"

namespace varnel::tests {
namespace {

// Each case sets the three environment variables, calls StartVideo and expects a
// std::runtime_error; an exception of another type would leave the handler and fail the test.
TEST(VideoStartTest, WithoutADesktopDisplayTheFailureSaysWhatWasTried) {
  struct Case {
    const char* what;
    std::optional<std::string> display, wayland, driver;
    std::string says;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt,
       "neither DISPLAY nor WAYLAND_DISPLAY is set (tried X11 and Wayland)"},
      {"an X server that is not there", ":9999", std::nullopt, std::nullopt,
       "no display answered (tried X11 at DISPLAY=:9999, Wayland (WAYLAND_DISPLAY is not set))"},
      {"a driver that shows nothing", std::nullopt, std::nullopt, "offscreen",
       "SDL's \"offscreen\" video driver shows no window on a desktop (tried "
       "SDL_VIDEODRIVER=offscreen)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The guards come before StartVideo and last one pass of the loop, so each case runs under its
    // own settings.
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    try {
      sdl::StartVideo();
      // The driver is named before the quit below, since SDL has no current driver to name
      // afterwards.
      ADD_FAILURE() << "the video started on " << SDL_GetCurrentVideoDriver();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } catch (const std::runtime_error& failure) {
      // A substring is enough: the message may carry more text around it.
      EXPECT_NE(std::string(failure.what()).find(c.says), std::string::npos) << failure.what();
    }
    // Checked on both paths, after the throw as well as after the quit.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
}

}  // namespace
}  // namespace varnel::tests
