// The process environment is changed only before the first thread starts:
// glibc's setenv and unsetenv are not safe while another thread reads the
// environment (fontconfig does, on the font thread that start-up begins).
// This executable puts itself in front of the C library's functions that
// change the environment and start threads, plays the program's start-up on
// the real window system, and reports every change made after a thread.

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/desktop_window_system.h"
#include "app/program.h"
#include "backends/posix/quit_signals.h"
#include "backends/sdl/gl_probe.h"
#include "backends/sdl/video_start.h"
#include "messages/message_table.h"
#include "platform/single_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_test_support.h"

namespace {

struct EnvironmentWrite {
  const char* call;
  char name[64];
  bool afterAThread;
};

std::atomic<bool> g_threadStarted{false};
std::array<EnvironmentWrite, 256> g_writes{};
std::atomic<std::size_t> g_writeCount{0};

// No allocation here: the callers may be anywhere in a library.
void Note(const char* call, const char* name) {
  const std::size_t at = g_writeCount.fetch_add(1);
  if (at >= g_writes.size()) return;
  EnvironmentWrite& write = g_writes[at];
  write.call = call;
  std::strncpy(write.name, name ? name : "", sizeof write.name - 1);
  write.afterAThread = g_threadStarted.load();
}

template <typename Function>
Function Next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) noexcept {
  Note("setenv", name);
  static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
  return next(name, value, overwrite);
}

int unsetenv(const char* name) noexcept {
  Note("unsetenv", name);
  static const auto next = Next<int (*)(const char*)>("unsetenv");
  return next(name);
}

int putenv(char* entry) noexcept {
  Note("putenv", entry);
  static const auto next = Next<int (*)(char*)>("putenv");
  return next(entry);
}

int clearenv() noexcept {
  Note("clearenv", "");
  static const auto next = Next<int (*)()>("clearenv");
  return next();
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                   void* argument) noexcept {
  g_threadStarted = true;
  static const auto next =
      Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return next(thread, attributes, run, argument);
}

}  // extern "C"

namespace varnel::tests {

using app::MakeDesktopWindowSystem;
using app::ProgramServices;
using app::RunProgram;
using platform::ProgramFolders;
namespace {

namespace fs = std::filesystem;

// As main does it, then the GL driver loaded into the program, as the GPU
// path loads it.
TEST(EnvironmentWritesTest, NoneAfterTheFirstThreadStarts) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
  ASSERT_FALSE(g_threadStarted) << "a thread ran before the test";
  // Seen by the interposer, so that an empty record means something.
  ::setenv("VARNEL_ENVIRONMENT_PROBE", "1", 1);
  sdl::PrepareVideoEnvironment();
  posix::QuitSignals quitSignals;

  DisplayLock lock;
  TempDir dir;
  WriteFile(dir / "varnel.ini", "[Langs]\nActiveLang=1\n");
  fs::create_directories(dir / "dll");
  fs::copy_file(VARNEL_SKIN_LIBRARY, dir / "dll" / "datares.dll");
  {
    auto system = MakeDesktopWindowSystem(dir / "varnel.ini");
    platform::SingleInstanceGuard guard;
    ProgramServices services{
        *system,
        dir / "varnel",
        ProgramFolders{dir.path(), dir.path()},
        [&guard] { return platform::SingleInstanceGuard::Claim("VarnelEnvironmentTest", guard); },
        true,
        {}};
    EXPECT_EQ(RunProgram(services), 0);
    sdl::ProbeGpu();
  }

  const std::size_t count = std::min(g_writeCount.load(), g_writes.size());
  ASSERT_GE(count, 1u);
  EXPECT_STREQ(g_writes[0].name, "VARNEL_ENVIRONMENT_PROBE");
  EXPECT_TRUE(g_threadStarted);
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_FALSE(g_writes[i].afterAThread)
        << g_writes[i].call << "(" << g_writes[i].name << ") after a thread had started";
  }
}

}  // namespace
}  // namespace varnel::tests
