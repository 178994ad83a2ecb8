// The resource library reader over arbitrary bytes: it may refuse them with
// ResourceError, but it must not crash, loop or allocate without bound.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resource_module.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using varnel::platform::ResourceError;
  using varnel::platform::ResourceModule;
  try {
    const auto module = ResourceModule::OpenFromBytes(std::vector<std::uint8_t>(data, data + size));
    for (int id = 0; id <= 14; ++id) {
      try {
        const auto bytes = module->RcData(id);
        if (bytes && bytes->size() > ResourceModule::kMaxResourceSize) __builtin_trap();
      } catch (const ResourceError&) {
      }
    }
  } catch (const ResourceError&) {
  }
  return 0;
}
