// The single-instance guard on Windows, under Wine. The program's second
// copy is played by this test executable itself, started again with
// VARNEL_SINGLE_INSTANCE_CHILD set: it then does the copy's part before any
// test runs and ends.

#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel::tests {

using namespace varnel::platform;
namespace {

constexpr wchar_t kChildVariable[] = L"VARNEL_SINGLE_INSTANCE_CHILD";
// How long a child holds its claim at most: it is killed long before, but
// must not outlive a test run that crashed.
constexpr DWORD kHoldMs = 60'000;

std::string Utf8(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(length, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring Utf16(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

void Report(InstanceClaim claim) {
  const char byte = static_cast<char>(claim);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &byte, 1, &written, nullptr);
}

// The child's parts, from VARNEL_SINGLE_INSTANCE_CHILD=<part>|<name>[|<event>]:
//   claim: claims the name and ends with 100 + the claim;
//   hold:  claims it, writes the claim as one byte to its standard output and
//          holds it until killed;
//   race:  waits for the manual-reset event, then as hold;
//   sleep: holds nothing of its own (but what it inherited) until killed.
bool RunAsChildIfAsked() {
  wchar_t value[1024];
  const DWORD length = ::GetEnvironmentVariableW(kChildVariable, value, 1024);
  if (length == 0 || length >= 1024) return false;
  std::vector<std::wstring> fields;
  std::wstring field;
  for (const wchar_t c : std::wstring(value, length)) {
    if (c == L'|') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(std::move(field));
  const std::wstring& part = fields[0];
  const std::string name = fields.size() > 1 ? Utf8(fields[1]) : std::string();

  SingleInstanceGuard guard;
  if (part == L"claim")
    ::ExitProcess(100 + static_cast<UINT>(SingleInstanceGuard::Claim(name, guard)));
  if (part == L"race" && fields.size() > 2) {
    const HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, fields[2].c_str());
    if (go == nullptr) ::ExitProcess(3);
    ::WaitForSingleObject(go, kHoldMs);
  }
  if (part == L"hold" || part == L"race") Report(SingleInstanceGuard::Claim(name, guard));
  ::Sleep(kHoldMs);
  ::ExitProcess(4);
}

[[maybe_unused]] const bool kRanAsChild = RunAsChildIfAsked();

// A name no other test run uses.
std::string UniqueName(const char* what) {
  return std::string("varnel-test-") + what + "-" + std::to_string(::GetCurrentProcessId());
}

// A copy of this executable in one of the parts above; killed, if it still
// runs, when the object goes.
class Child {
 public:
  // With `output`, its standard output is a pipe that Read reads. Handles
  // marked inheritable are inherited when `inherit` is set.
  Child(const std::wstring& part, const std::string& name, bool output, bool inherit,
        const std::wstring& event = {}) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring value = part + L"|" + Utf16(name);
    if (!event.empty()) value += L"|" + event;

    HANDLE write = nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output) {
      SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      if (!::CreatePipe(&m_output, &write, &inheritable, 0)) return;
      ::SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = write;
      startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    ::SetEnvironmentVariableW(kChildVariable, value.c_str());
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(self, command.data(), nullptr, nullptr, inherit || output ? TRUE : FALSE,
                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
      ::CloseHandle(started.hThread);
      m_process = started.hProcess;
    }
    ::SetEnvironmentVariableW(kChildVariable, nullptr);
    if (write != nullptr) ::CloseHandle(write);
  }
  ~Child() {
    Kill();
    if (m_output != nullptr) ::CloseHandle(m_output);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return m_process != nullptr; }

  // The claim the child reported, Failed when it reported none.
  InstanceClaim Read() {
    char byte = static_cast<char>(InstanceClaim::Failed);
    DWORD read = 0;
    if (m_output == nullptr || !::ReadFile(m_output, &byte, 1, &read, nullptr) || read != 1) {
      return InstanceClaim::Failed;
    }
    return static_cast<InstanceClaim>(byte);
  }

  // Its exit code once it has ended by itself, or ~0u.
  DWORD Wait() {
    DWORD code = ~0u;
    if (m_process == nullptr || ::WaitForSingleObject(m_process, 30'000) != WAIT_OBJECT_0)
      return code;
    ::GetExitCodeProcess(m_process, &code);
    return code;
  }

  // Ends it as a crash would: no clean-up of its own runs.
  void Kill() {
    if (m_process == nullptr) return;
    ::TerminateProcess(m_process, 9);
    ::WaitForSingleObject(m_process, 30'000);
    ::CloseHandle(m_process);
    m_process = nullptr;
  }

 private:
  HANDLE m_process = nullptr;
  HANDLE m_output = nullptr;
};

// The claim a separate process gets, as the program's second copy would.
InstanceClaim ClaimInChild(const std::string& name) {
  Child child(L"claim", name, false, false);
  const DWORD code = child.Wait();
  if (code < 100 || code > 102) return static_cast<InstanceClaim>(-1);
  return static_cast<InstanceClaim>(code - 100);
}

TEST(SingleInstanceTest, SecondCopyIsTurnedAwayUntilTheFirstEnds) {
  const std::string name = UniqueName("second");
  {
    SingleInstanceGuard guard;
    ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
    EXPECT_TRUE(guard.Holds());
    EXPECT_EQ(ClaimInChild(name), InstanceClaim::AlreadyRunning);
    SingleInstanceGuard again;
    EXPECT_EQ(SingleInstanceGuard::Claim(name, again), InstanceClaim::AlreadyRunning);
    EXPECT_FALSE(again.Holds());
  }
  EXPECT_EQ(ClaimInChild(name), InstanceClaim::Claimed) << "given up with the guard";
}

TEST(SingleInstanceTest, AClaimReleasedCanBeMadeAgain) {
  const std::string name = UniqueName("again");
  SingleInstanceGuard guard;
  ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
  guard.Release();
  EXPECT_FALSE(guard.Holds());
  guard.Release();  // twice: nothing happens
  EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
  EXPECT_TRUE(guard.Holds());
  // Claimed again into the guard that holds it: the guard keeps it.
  EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::AlreadyRunning);
  EXPECT_TRUE(guard.Holds());
}

TEST(SingleInstanceTest, MovingAGuardMovesTheClaim) {
  const std::string name = UniqueName("move");
  SingleInstanceGuard first;
  ASSERT_EQ(SingleInstanceGuard::Claim(name, first), InstanceClaim::Claimed);
  SingleInstanceGuard second(std::move(first));
  EXPECT_FALSE(first.Holds());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_TRUE(second.Holds());
  SingleInstanceGuard third;
  third = std::move(second);
  EXPECT_TRUE(third.Holds());
  EXPECT_EQ(ClaimInChild(name), InstanceClaim::AlreadyRunning);
  third = SingleInstanceGuard();
  EXPECT_FALSE(third.Holds());
  EXPECT_EQ(ClaimInChild(name), InstanceClaim::Claimed);
}

TEST(SingleInstanceTest, KilledHolderNeverBlocksTheNextStart) {
  const std::string name = UniqueName("killed");
  Child holder(L"hold", name, true, false);
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.Read(), InstanceClaim::Claimed);
  SingleInstanceGuard guard;
  EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::AlreadyRunning);
  holder.Kill();  // as a crash would end it: no clean-up runs
  EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
}

TEST(SingleInstanceTest, CopiesStartedAtOnceLeaveExactlyOne) {
  const std::string name = UniqueName("race");
  const std::wstring event = Utf16(UniqueName("race-go"));
  const HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, event.c_str());
  ASSERT_NE(go, nullptr);
  constexpr int kCopies = 8;
  std::vector<std::unique_ptr<Child>> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(std::make_unique<Child>(L"race", name, true, false, event));
    ASSERT_TRUE(copies.back()->Started());
  }
  ::SetEvent(go);  // all copies claim now

  int claimed = 0;
  int turnedAway = 0;
  for (const auto& copy : copies) {
    const InstanceClaim claim = copy->Read();
    claimed += claim == InstanceClaim::Claimed;
    turnedAway += claim == InstanceClaim::AlreadyRunning;
  }
  copies.clear();
  ::CloseHandle(go);
  EXPECT_EQ(claimed, 1);
  EXPECT_EQ(turnedAway, kCopies - 1);
}

TEST(SingleInstanceTest, ProgramsStartedByTheHolderDoNotInheritTheClaim) {
  const std::string name = UniqueName("inherit");
  SingleInstanceGuard guard;
  ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
  // Started with every inheritable handle, as a program that passes its
  // standard handles on starts others.
  Child child(L"sleep", name, true, true);
  ASSERT_TRUE(child.Started());
  guard.Release();
  SingleInstanceGuard next;
  EXPECT_EQ(SingleInstanceGuard::Claim(name, next), InstanceClaim::Claimed);
}

TEST(SingleInstanceTest, AnInheritedHandleWouldKeepTheClaim) {
  // The case above could pass for a reason of its own: here is what it
  // would have seen, had the child inherited the mapping.
  const std::string name = UniqueName("control");
  SingleInstanceGuard guard;
  ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
  const std::wstring wide = Utf16(name);
  const HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, TRUE, wide.c_str());
  ASSERT_NE(mapping, nullptr);
  Child child(L"sleep", name, true, true);
  ASSERT_TRUE(child.Started());
  ::CloseHandle(mapping);
  guard.Release();
  SingleInstanceGuard next;
  EXPECT_EQ(SingleInstanceGuard::Claim(name, next), InstanceClaim::AlreadyRunning);
  child.Kill();
  EXPECT_EQ(SingleInstanceGuard::Claim(name, next), InstanceClaim::Claimed);
}

TEST(SingleInstanceTest, TheClaimIsANamedReadOnlyMappingOf32Bytes) {
  // A paging-file mapping of 32 bytes, read-only, under the name given,
  // widened from UTF-8.
  const std::string name = UniqueName("\xD0\xB8\xD0\xBC\xD1\x8F");  // "имя"
  SingleInstanceGuard guard;
  ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
  const std::wstring wide =
      L"varnel-test-\u0438\u043C\u044F-" + std::to_wstring(::GetCurrentProcessId());
  const HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, wide.c_str());
  ASSERT_NE(mapping, nullptr) << ::GetLastError();
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr) << ::GetLastError();
  MEMORY_BASIC_INFORMATION memory{};
  ASSERT_NE(::VirtualQuery(view, &memory, sizeof memory), 0u);
  EXPECT_GE(memory.RegionSize, 32u);
  EXPECT_EQ(memory.Protect, static_cast<DWORD>(PAGE_READONLY));
  ::UnmapViewOfFile(view);
  EXPECT_EQ(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr) << "read-only";
  ::CloseHandle(mapping);
  EXPECT_EQ(ClaimInChild(name), InstanceClaim::AlreadyRunning);
}

TEST(SingleInstanceTest, UnusableNamesFail) {
  // Another kind of object under the name: the system makes no mapping.
  const std::string taken = UniqueName("event");
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, Utf16(taken).c_str());
  ASSERT_NE(event, nullptr);
  const std::string names[] = {std::string(), std::string("varnel\0test", 11), taken,
                               "NoSuchNamespace\\varnel-test"};
  for (const std::string& name : names) {
    SingleInstanceGuard guard;
    EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Failed) << name;
    EXPECT_FALSE(guard.Holds());
  }
  ::CloseHandle(event);
}

}  // namespace
}  // namespace varnel::tests
