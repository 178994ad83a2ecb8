#include "app/gpu_probe_services.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "backends/posix/child_process.h"
#include "backends/posix/render_nodes.h"
#include "backends/sdl/video_start.h"
#include "platform/desktop_folders.h"
#include "platform/files.h"
#include "platform/temp_files.h"

namespace varnel::app {

namespace {

// Far above any real answer, so that a file of another kind costs nothing.
constexpr std::uint64_t kKeptLimit = 64 * 1024;

}  // namespace

std::filesystem::path KeptGpuProbeFile() {
  const std::filesystem::path cache = platform::UserCacheHome();
  return cache.empty() ? cache : cache / platform::UserDataFolderName() / "gl-probe.txt";
}

platform::GpuProbeServices SystemGpuProbeServices(const std::filesystem::path& helper,
                                                  const std::filesystem::path& keptFile) {
  platform::GpuProbeServices services;
  services.renderNodes = [] { return posix::RenderNodes(); };
  services.display = sdl::CurrentDisplay();
  services.stampOf = [](const std::string& path) { return platform::StampOfFile(path); };
  if (!keptFile.empty()) {
    services.readKept = [keptFile]() -> std::optional<std::string> {
      platform::WholeFile read = platform::ReadWholeFile(keptFile, kKeptLimit);
      if (!read) return std::nullopt;
      return std::move(read.bytes);
    };
    // A folder or file that cannot be written only means asking again next
    // time.
    services.keep = [keptFile](const std::string& text) {
      const std::filesystem::path folder = keptFile.parent_path();
      if (!platform::ForceDirectories(folder)) return;
      platform::RemoveLeftoverTempFiles(folder);
      platform::ReplaceFileAtomically(
          keptFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
  }
  // The helper opens the display on the driver the program runs on.
  const std::string driver = services.display.substr(0, services.display.find(' '));
  services.runHelper = [helper, driver]() -> std::optional<std::string> {
    posix::ChildOptions options;
    // What a driver says on its way (warnings, its own failures) is no
    // business of the user's.
    options.quiet = true;
    options.timeLimit = kGlProbeTimeLimit;
    options.outputLimit = kKeptLimit;
    std::vector<std::string> arguments{helper.string()};
    if (!driver.empty()) arguments.push_back(driver);
    posix::ChildRun run = posix::RunChild(arguments, options);
    if (!run.ExitedWith(0)) return std::nullopt;
    return std::move(run.output);
  };
  return services;
}

}  // namespace varnel::app
