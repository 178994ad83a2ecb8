#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "platform/path_text.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

namespace fs = std::filesystem;
namespace {

struct ToolRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

HANDLE InheritedFile(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The tool with `arguments`, its output caught in files of `dir` (files
// rather than pipes: nothing to drain while it runs).
ToolRun RunTool(const fs::path& program, const std::wstring& arguments, const fs::path& dir) {
  const fs::path tool = fs::path(program).make_preferred();
  std::wstring command = L"\"" + tool.native() + L"\" " + arguments;
  const fs::path outFile = dir / L"tool.out";
  const fs::path errFile = dir / L"tool.err";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritedFile(outFile);
  startup.hStdError = InheritedFile(errFile);
  PROCESS_INFORMATION child{};
  ToolRun run;
  run.status = 0xFFFFFFFF;
  // Without a console: a console's host would hold the files open after the
  // tool has ended.
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &child)) {
    if (::WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(child.hProcess, &run.status);
    } else {
      ::TerminateProcess(child.hProcess, 1);
      ::WaitForSingleObject(child.hProcess, INFINITE);
    }
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
  }
  ::CloseHandle(startup.hStdOutput);
  ::CloseHandle(startup.hStdError);
  run.out = ReadFile(outFile);
  run.err = ReadFile(errFile);
  fs::remove(outFile);
  fs::remove(errFile);
  return run;
}

// varnel-course with `arguments`.
ToolRun RunTool(const std::wstring& arguments, const fs::path& dir) {
  return RunTool(VARNEL_COURSE_TOOL, arguments, dir);
}

std::wstring Quoted(const fs::path& path) { return L"\"" + path.native() + L"\""; }

// What the C runtime writes as text, without the returns it adds.
std::string Lines(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(Win32CourseTool, MakesAndDumpsACourseOfACyrillicName) {
  TempDir dir;
  const fs::path source = dir.path() / L"Источник.json";
  const fs::path course = dir.path() / L"Курс.dat4";
  WriteFile(source, R"({"kind": "short", "title": "Общее оздоровление"})");

  const ToolRun made = RunTool(L"make " + Quoted(source) + L" " + Quoted(course), dir.path());
  ASSERT_EQ(made.status, 0u) << made.err;
  // Under its own name, not one the ANSI code page spelt.
  std::set<std::wstring> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().native());
  }
  EXPECT_EQ(names, (std::set<std::wstring>{L"Источник.json", L"Курс.dat4"}));

  const ToolRun dump = RunTool(L"dump --json " + Quoted(course), dir.path());
  ASSERT_EQ(dump.status, 0u) << dump.err;
  const nlohmann::json json = nlohmann::json::parse(dump.out);
  EXPECT_EQ(json["file"], platform::Utf8Of(course));
  EXPECT_EQ(json["title"], "Общее оздоровление");
  EXPECT_TRUE(json["readable"].get<bool>());
}

// As on Linux: the usage on stdout for --help, after what is wrong on stderr
// for wrong arguments.
TEST(Win32CourseTool, HelpAndWrongArgumentsGoToTheirStreams) {
  TempDir dir;
  const struct {
    const char* tool;
    std::wstring args;
    DWORD status;
    std::string out;  // how stdout starts
    std::string err;  // how stderr starts
  } cases[] = {
      {VARNEL_COURSE_TOOL, L"--help", 0, "usage: varnel-course dump ", ""},
      {VARNEL_COURSE_TOOL, L"plan -h", 0, "usage: varnel-course plan FILE\n", ""},
      {VARNEL_COURSE_TOOL, L"dump --jsn", 2, "",
       "varnel-course: dump: unknown option \"--jsn\"\nusage: varnel-course dump "},
      {VARNEL_DISPLAY_CHECK_TOOL, L"--help", 0, "usage: varnel-display-check ", ""},
      {VARNEL_DISPLAY_CHECK_TOOL, L"--version", 0, "varnel-display-check ", ""},
      {VARNEL_DISPLAY_CHECK_TOOL, L"--seconds", 2, "",
       "varnel-display-check: --seconds needs a value\nusage: varnel-display-check "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    const ToolRun run = RunTool(c.tool, c.args, dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Lines(run.out).starts_with(c.out)) << run.out;
    EXPECT_TRUE(Lines(run.err).starts_with(c.err)) << run.err;
    EXPECT_EQ(run.out.empty(), c.out.empty());
    EXPECT_EQ(run.err.empty(), c.err.empty());
  }
}

// Without a FILE, sessions reads the log beside a portable copy of the tool,
// and says so in its usage.
TEST(Win32CourseTool, SessionsWithoutAFileLooksBesideTheTool) {
  TempDir dir;
  const fs::path copy = dir.path() / L"Программа";
  fs::create_directories(copy);
  fs::copy_file(fs::path(VARNEL_COURSE_TOOL), copy / L"varnel-course.exe");
  const std::string log = platform::Utf8Of(copy / L"sessions.jsonl");
  const ToolRun help = RunTool(copy / L"varnel-course.exe", L"sessions --help", dir.path());
  EXPECT_NE(Lines(help.out).find("Here that is " + log + ".\n"), std::string::npos) << help.out;
  const ToolRun missing = RunTool(copy / L"varnel-course.exe", L"sessions", dir.path());
  EXPECT_EQ(missing.status, 1u);
  EXPECT_EQ(Lines(missing.err), log + ": cannot be read\n");
}

}  // namespace
}  // namespace varnel::tests
