// The toolkit's message boxes on a real X server: found by their title,
// answered with keys, clicks and the window manager's close as a user (and
// the end-to-end scripts) would, from another thread with a connection of its
// own while the box runs on this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_window_system.h"
#include "platform/date_time.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x_test_support.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/message_box_form.h"
#include "tools/screenshot/x_capture.h"

namespace varnel::tests {

using app::MakeDesktopWindowSystem;
using base::Rect;
using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;
using platform::SystemDateSeparator;
using sdl::SdlWindowSystem;
using toolkit::Application;
using toolkit::Form;
using toolkit::MessageBoxForm;

namespace {

class MessageBoxTest : public DisplayTest {
 protected:
  static std::string UniqueTitle(const std::string& what) {
    static int counter = 0;
    return "Ошибка " + what + " " + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  }

  // Shows the box here while `drive` gets the box's window, once shown, on
  // another thread. A box still up afterwards is closed, so that a failing
  // test ends; `answered` says whether the driver's doing took it away.
  MessageResult ShowWhile(const MessageBoxRequest& request,
                          const std::function<void(Display*, Window)>& drive) {
    m_answered = false;
    std::jthread driver([&] {
      const XConnection x;
      const Window box = x.Get() ? FindWindowNamed(x.Get(), request.caption) : 0;
      if (!box || !WaitViewable(x.Get(), box)) return;
      drive(x.Get(), box);
      m_answered = Gone(x.Get(), request.caption);
      if (!m_answered) SendCloseRequest(x.Get(), box);
    });
    return m_app->ShowMessage(request);
  }

  static bool WaitViewable(Display* display, Window window) {
    for (int i = 0; i < 500; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, window, &attributes) &&
          attributes.map_state == IsViewable) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static bool Gone(Display* display, const std::string& title) {
    for (int i = 0; i < 500; ++i) {
      if (!FindWindowNamed(display, title, 0)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // As the end-to-end scripts press keys: focus the window, then the keys.
  static void Press(Window box, const std::vector<std::string>& keys) {
    std::vector<std::string> command{"timeout",           "20", "xdotool", "windowfocus", "--sync",
                                     std::to_string(box), "key"};
    command.insert(command.end(), keys.begin(), keys.end());
    EXPECT_EQ(RunProgram(command), 0);
  }

  std::atomic<bool> m_answered{false};
};

// No form exists in these: the boxes of a failed start-up.
TEST_F(MessageBoxTest, KeysGiveTheirAnswers) {
  struct Case {
    MessageButtons buttons;
    std::vector<std::string> keys;
    MessageResult expected;
  };
  const Case cases[] = {
      {MessageButtons::Ok, {"Return"}, MessageResult::Ok},
      {MessageButtons::Ok, {"Escape"}, MessageResult::Ok},
      {MessageButtons::YesNo, {"Return"}, MessageResult::Yes},
      {MessageButtons::YesNo, {"Escape"}, MessageResult::No},
      {MessageButtons::YesNo, {"Tab", "Return"}, MessageResult::No},
      {MessageButtons::YesNo, {"shift+Tab", "Return"}, MessageResult::No},
      {MessageButtons::YesNo, {"Right", "Return"}, MessageResult::No},
      {MessageButtons::YesNo, {"Right", "Left", "space"}, MessageResult::Yes},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (const std::string& key : c.keys) keys += key + " ";
    SCOPED_TRACE(keys);
    const std::string title = UniqueTitle("keys");
    int width = 0;
    const MessageResult result =
        ShowWhile({"Приложение уже запущено, второй раз его не запустить.\r\nВторая строка", title,
                   MessageIcon::Question, c.buttons},
                  [&](Display* display, Window box) {
                    width = XScreenRect(display, box).width;
                    Press(box, c.keys);
                  });
    EXPECT_TRUE(m_answered);
    EXPECT_EQ(result, c.expected);
    EXPECT_GT(width, 300) << "the box is as wide as its Cyrillic line";
  }
}

TEST_F(MessageBoxTest, ClosingTheWindowGivesTheEscapeAnswer) {
  for (const auto& [buttons, expected] : {std::pair{MessageButtons::Ok, MessageResult::Ok},
                                          std::pair{MessageButtons::YesNo, MessageResult::No}}) {
    const std::string title = UniqueTitle("closed");
    const MessageResult result =
        ShowWhile({"Text", title, MessageIcon::None, buttons},
                  [](Display* display, Window box) { SendCloseRequest(display, box); });
    EXPECT_TRUE(m_answered);
    EXPECT_EQ(result, expected);
  }
}

TEST_F(MessageBoxTest, OwnedSystemModalBoxStaysOnTopOfItsOwnerAndTakesClicks) {
  Form owner(*m_app);
  owner.SetCaption("owner");
  owner.SetBounds({100, 100, 500, 400});
  owner.Show();
  m_app->ProcessMessages();
  const Window ownerWindow = XWindowOf(*owner.Native());

  MessageBoxRequest request{
      "Text", UniqueTitle("owned"), MessageIcon::Error, MessageButtons::YesNo, owner.Native(),
      true};
  Window transientFor = 0;
  std::vector<std::string> state;
  Rect where;
  int redPixels = 0;
  const MessageResult result = ShowWhile(request, [&](Display* display, Window box) {
    XGetTransientForHint(display, box, &transientFor);
    where = XScreenRect(display, box);
    state = NetWmState(display, box);
    // The icon as the screen shows it: a red disc.
    for (int i = 0; i < 100 && redPixels == 0; ++i) {
      if (const auto shot = screenshot::CaptureWindow(display, box)) {
        redPixels =
            static_cast<int>(std::count(shot->pixels.begin(), shot->pixels.end(), 0xFFD32F2Fu));
      }
      if (redPixels == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // No is the right-most button at the bottom right.
    FakeMove(display, {where.Right() - 1 - 11 - 30, where.Bottom() - 1 - 11 - 11});
    FakeButton(display, 1, true);
    FakeButton(display, 1, false);
  });
  EXPECT_TRUE(m_answered);
  EXPECT_EQ(result, MessageResult::No);
  EXPECT_EQ(transientFor, ownerWindow);
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
  EXPECT_LE(std::abs(where.left + where.width / 2 - 350), 1) << "centred on the owner";
  EXPECT_LE(std::abs(where.top + where.height / 2 - 300), 1);
  EXPECT_GT(redPixels, 200);
  EXPECT_TRUE(owner.Enabled()) << "the owner takes input again";
}

TEST_F(MessageBoxTest, QuitRequestEndsTheBox) {
  const std::string title = UniqueTitle("quit");
  const MessageResult result = ShowWhile(
      {"Text", title, MessageIcon::Question, MessageButtons::YesNo}, [](Display*, Window) {
        // What SDL makes of SIGTERM at the end of the session.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      });
  EXPECT_TRUE(m_answered);
  EXPECT_EQ(result, MessageResult::No);
  EXPECT_TRUE(m_app->QuitRequested());
}

// Start-up reads the date format from the user's locale once the window
// system runs: nothing on the way may put another locale into the
// environment, as boxes once did for a locale that is not UTF-8.
TEST(MessageBoxLocale, WindowSystemAndBoxesLeaveTheUsersLocaleAlone) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
  const tests::ScopedEnv all("LC_ALL", std::nullopt);
  const tests::ScopedEnv time("LC_TIME", std::nullopt);
  const tests::ScopedEnv lang("LANG", "de_DE");  // ISO-8859-1
  const std::string saved = std::setlocale(LC_TIME, nullptr);
  if (!std::setlocale(LC_TIME, "")) {
    GTEST_SKIP() << "locale de_DE is not installed; scripts/locales.sh makes it";
  }
  std::setlocale(LC_TIME, saved.c_str());

  const DisplayLock lock;
  const auto owner = MakeDesktopWindowSystem();
  SdlWindowSystem& system = *owner;
  Application app(system);
  const MessageBoxForm box(app, {"Текст", "Ошибка", MessageIcon::Error});
  std::setlocale(LC_TIME, "");
  EXPECT_EQ(SystemDateSeparator(), ".");
  EXPECT_EQ(std::getenv("LC_ALL"), nullptr);
  std::setlocale(LC_TIME, saved.c_str());
}

}  // namespace
}  // namespace varnel::tests