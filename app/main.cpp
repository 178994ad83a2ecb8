// The program's entry: no arguments are read.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/system_launch.h"
#include "app/utils.h"
#include "platform/sdl/sdl_window_system.h"

int main() {
  std::unique_ptr<varnel::platform::SdlWindowSystem> system;
  try {
    system = std::make_unique<varnel::platform::SdlWindowSystem>();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel: cannot open the display: %s\n", failure.what());
    return 1;
  }
  varnel::platform::SingleInstanceGuard guard;
  varnel::ProgramServices services{
      *system,
      [&guard] { return varnel::platform::SingleInstanceGuard::Claim(varnel::kInstanceName, guard); },
      std::getenv("VARNEL_EXIT_AFTER_FIRST_PAINT") != nullptr,
      [](varnel::platform::Application& app, varnel::TForm1& form1) {
        return std::make_unique<varnel::SystemLaunchHost>(app, form1);
      }};
  return varnel::RunProgram(services);
}
