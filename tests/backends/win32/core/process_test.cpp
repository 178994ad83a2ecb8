#include "platform/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

TEST(Win32Process, ExecutablePathIsTheRunningFile) {
  const std::filesystem::path real = ExecutablePath();
  EXPECT_TRUE(real.is_absolute()) << real;
  EXPECT_EQ(real.filename(), "win32_core_tests.exe");
  EXPECT_TRUE(FileExists(real));
  EXPECT_EQ(ExecutableFolder(), real.parent_path());
}

TEST(Win32Process, ThisProcessRunsAndOneThatEndedDoesNot) {
  EXPECT_EQ(CurrentProcess(), ::GetCurrentProcessId());
  EXPECT_TRUE(ProcessRunning(CurrentProcess()));
  EXPECT_FALSE(ProcessRunning(0));
  EXPECT_FALSE(ProcessRunning(std::uint64_t{1} << 40));  // no process id of Windows

  // A copy of this program that lists no test and ends; its handle, held
  // here, keeps its id from going to another process.
  std::wstring command = L"\"" + ExecutablePath().native() + L"\" --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &child));
  ASSERT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_FALSE(ProcessRunning(child.dwProcessId));
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
}

}  // namespace
}  // namespace varnel::tests
