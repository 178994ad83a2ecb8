#include "platform/sdl/sdl_message_boxes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/sdl/sdl_window_system.h"
#include "tests/sdl/x_test_support.h"

namespace varnel::platform {
namespace {

using namespace sdl_tests;

// Drives the box captioned `title` as a user would, from a process of its
// own: finds the box, notes its owner and width, then presses `key` or, with
// no key, closes it. A thread would not do: SDL forks to show the box, and a
// thread inside Xlib at that moment leaves the box's process locked.
class BoxDriver {
 public:
  struct Report {
    bool done = false;  // the box was found and went away
    Window owner = 0;
    int width = 0;
  };

  BoxDriver(const std::string& title, const std::string& key) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      const Report report = Drive(title, key);
      const bool written = ::write(fds[1], &report, sizeof report) == sizeof report;
      ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    m_pipe = fds[0];
  }
  ~BoxDriver() { Finish(); }
  BoxDriver(const BoxDriver&) = delete;
  BoxDriver& operator=(const BoxDriver&) = delete;

  // After the box has closed.
  Report Finish() {
    Report report;
    if (m_pid <= 0) return report;
    if (::read(m_pipe, &report, sizeof report) != sizeof report) report = {};
    ::close(m_pipe);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return report;
  }

 private:
  static Report Drive(const std::string& title, const std::string& key) {
    // Windows come and go while the tree is searched; Xlib's default
    // handler would end the process on the first one that went.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Report report;
    const XConnection x;
    if (!x.Get()) return report;
    const Window box = FindWindowNamed(x.Get(), title);
    if (!box) return report;
    Window owner = 0;
    if (XGetTransientForHint(x.Get(), box, &owner)) report.owner = owner;
    XWindowAttributes attributes{};
    XGetWindowAttributes(x.Get(), box, &attributes);
    report.width = attributes.width;
    if (key.empty()) {
      SendCloseRequest(x.Get(), box);
      report.done = Gone(x.Get(), title);
      return report;
    }
    report.done = RunProgram({"timeout", "20", "xdotool", "windowfocus", "--sync",
                              std::to_string(box), "key", key}) == 0 &&
                  Gone(x.Get(), title);
    // Never leave the box waiting: the test fails, but it ends.
    if (!report.done) SendCloseRequest(x.Get(), box);
    return report;
  }

  static bool Gone(Display* display, const std::string& title) {
    for (int i = 0; i < 250; ++i) {
      if (!FindWindowNamed(display, title, 0)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  pid_t m_pid = -1;
  int m_pipe = -1;
};

class SdlMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
    m_lock = std::make_unique<DisplayLock>();
  }

  static std::string UniqueTitle(const std::string& what) {
    static int counter = 0;
    return "Ошибка " + what + " " + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  }

  std::unique_ptr<DisplayLock> m_lock;
};

TEST_F(SdlMessageBoxTest, ReturnAndEscapeGiveTheDefaultAnswers) {
  struct Case {
    MessageButtons buttons;
    MessageIcon icon;
    const char* key;
    MessageResult expected;
  };
  const Case cases[] = {
      {MessageButtons::Ok, MessageIcon::Error, "Return", MessageResult::Ok},
      {MessageButtons::Ok, MessageIcon::Information, "Escape", MessageResult::Ok},
      {MessageButtons::YesNo, MessageIcon::Question, "Return", MessageResult::Yes},
      {MessageButtons::YesNo, MessageIcon::Warning, "Escape", MessageResult::No},
  };
  // No window system exists: boxes shown before start-up has made any.
  SdlMessageBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string title = UniqueTitle(c.key);
    BoxDriver user(title, c.key);
    const MessageResult result =
        boxes.Show({"Приложение уже запущено, второй раз его не запустить.\r\nВторая строка", title,
                    c.icon, c.buttons});
    const BoxDriver::Report report = user.Finish();
    ASSERT_TRUE(report.done);
    EXPECT_EQ(result, c.expected);
    // SDL sizes the box to its text, and leaves it at its least width when
    // the letters cannot be drawn.
    EXPECT_GT(report.width, 300) << "the Cyrillic line is drawn";
  }
}

TEST_F(SdlMessageBoxTest, BoxBelongsToItsOwnerWindow) {
  SdlWindowSystem system;
  auto owner = system.CreateWindow({"owner", {100, 100, 200, 150}});
  owner->Show();
  const std::string title = UniqueTitle("owned");
  BoxDriver user(title, "Return");
  const MessageResult result = system.Boxes().Show(
      {"Text", title, MessageIcon::Error, MessageButtons::YesNo, owner.get(), false});
  const BoxDriver::Report report = user.Finish();
  ASSERT_TRUE(report.done);
  EXPECT_EQ(result, MessageResult::Yes);
  EXPECT_EQ(report.owner, XWindowOf(*owner));
}

TEST_F(SdlMessageBoxTest, ClosingWithoutAButtonGivesTheEscapeAnswer) {
  SdlMessageBoxes boxes;
  for (const auto& [buttons, expected] : {std::pair{MessageButtons::Ok, MessageResult::Ok},
                                          std::pair{MessageButtons::YesNo, MessageResult::No}}) {
    const std::string title = UniqueTitle("closed");
    BoxDriver user(title, "");
    const MessageResult result = boxes.Show({"Text", title, MessageIcon::None, buttons});
    EXPECT_TRUE(user.Finish().done);
    EXPECT_EQ(result, expected);
  }
}

}  // namespace
}  // namespace varnel::platform
