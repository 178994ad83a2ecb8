// The GPU devices, read from a made-up /dev and sysfs.

#include "backends/posix/render_nodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

namespace fs = std::filesystem;

TEST(RenderNodesTest, RenderNodesAndNvidiaDevicesWithTheirIdsAndDrivers) {
  TempDir dir;
  const fs::path dev = dir / "dev";
  const fs::path drm = dir / "sys/class/drm";
  fs::create_directories(dev / "dri");
  for (const char* name : {"dri/card0", "dri/renderD129", "dri/renderD128", "dri/renderDx",
                           "nvidia0", "nvidiactl", "nvidia-modeset"}) {
    WriteFile(dev / name, "");
  }
  // renderD128 as a PCI device bound to its driver; renderD129 with nothing
  // in sysfs (a device that went meanwhile).
  fs::create_directories(drm / "renderD128/device");
  fs::create_directories(dir / "sys/bus/pci/drivers/i915");
  WriteFile(drm / "renderD128/device/vendor", "0x8086\n");
  WriteFile(drm / "renderD128/device/device", "0x5917\n");
  fs::create_directory_symlink(dir / "sys/bus/pci/drivers/i915", drm / "renderD128/device/driver");

  EXPECT_EQ(
      posix::RenderNodes(dev, drm),
      (std::vector<std::string>{"nvidia0", "renderD128 0x8086 0x5917 i915", "renderD129 ? ? ?"}));
}

TEST(RenderNodesTest, NoDriFolderOrAnEmptyOneIsNoGpu) {
  TempDir dir;
  EXPECT_TRUE(posix::RenderNodes(dir / "dev", dir / "drm").empty());
  fs::create_directories(dir / "dev/dri");
  WriteFile(dir / "dev/dri/card0", "");  // a display controller alone renders nothing
  EXPECT_TRUE(posix::RenderNodes(dir / "dev", dir / "drm").empty());
}

}  // namespace
}  // namespace varnel::tests
