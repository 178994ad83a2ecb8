/*
 * Checks the toolkit's application loop against a fake window system with its own clock and input
 * queue: modal runs, the end of the main run, timers, posted tasks, failure reports and message
 * boxes. Many tests hang their script on onIdle, which queues the next input, while form handlers,
 * timer callbacks and the fake's boxes record what came of it. The expectations then read those
 * records, mostly after the run has returned. Timer tests go by the fake clock and so compare
 * exact moments.
 */
#include "toolkit/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace varnel::tests {

using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;
using platform::NativeWindow;
using toolkit::Application;
using toolkit::Canvas;
using toolkit::Form;
using toolkit::Timer;

namespace {

using Log = std::vector<std::string>;

class ApplicationTest : public UiTest {
 protected:
  std::string Now() const { return std::to_string(system.Milliseconds()); }

  // Made before dialog, so it becomes the application's main form: the first form takes that role
  // unless SetMainForm names another. Closing it ends Run().
  TestForm mainForm{app};
  TestForm dialog{app};
  Log log;
};

TEST_F(ApplicationTest, ModalRunDisablesTheVisibleFormsUntilItEnds) {
  // Never shown, so the modal run must leave it enabled.
  TestForm hidden{app};
  Probe probe{mainForm, "P", log, {0, 0, 50, 50}};
  ShowAndSettle(mainForm);
  dialog.onKey = [&](int key) {
    if (key == platform::keys::kReturn) dialog.SetModalResult(6);
  };
  const struct {
    const char* name;
    std::function<void()> end;
    int result;
  } cases[] = {
      {"modal result", [&] { system.PushKey(Id(dialog), platform::keys::kReturn); }, 6},
      {"close request", [&] { system.PushClose(Id(dialog)); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool mainEnabled = true;
    bool hiddenEnabled = false;
    int idle = 0;
    log.clear();
    system.onIdle = [&] {
      // The whole script is queued at the first idle, so the order in the queue decides: the first
      // click and the close request find mainForm disabled, c.end() finishes the run, and the
      // second click is left behind it.
      if (idle++ > 0) return;
      mainEnabled = mainForm.Enabled();
      hiddenEnabled = hidden.Enabled();
      system.PushClick(Id(mainForm), {10, 10});  // not taken: the owner is disabled
      system.PushClose(Id(mainForm));
      c.end();
      system.PushClick(Id(mainForm), {10, 10});  // taken once the run has ended
    };
    EXPECT_EQ(app.ShowModal(dialog), c.result);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(hiddenEnabled);
    EXPECT_TRUE(mainForm.Enabled());
    EXPECT_FALSE(dialog.Visible());
    // The run has returned with the last click still queued; this delivers it.
    app.ProcessMessages();
    EXPECT_TRUE(mainForm.Visible());
    // One of two equal clicks. A close request that got through would have hidden mainForm, which
    // the check above rules out.
    EXPECT_EQ(std::count(log.begin(), log.end(), "P down 10,10"), 1);
  }
}

TEST_F(ApplicationTest, ModalRunEndsWithTheApplication) {
  ShowAndSettle(mainForm);
  system.onIdle = [&] { app.Terminate(); };
  // No result was set, so an end by Terminate() gives 0, as a close request does.
  EXPECT_EQ(app.ShowModal(dialog), 0);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(mainForm.Enabled());
}

TEST_F(ApplicationTest, RefusedCloseKeepsTheModalRunGoing) {
  ShowAndSettle(mainForm);
  int asked = 0;
  // Refuses the first time and agrees the second: asked goes to 1, then to 2.
  dialog.onCloseQuery = [&] { return ++asked > 1; };
  dialog.onKey = [&](int) { dialog.SetModalResult(2); };
  int step = 0;
  int resultAfterRefusal = -1;
  system.onIdle = [&] {
    // Idle 0 sends a key whose result 2 is refused and must fall back to 0; idle 1 reads that 0
    // and sends the key again, and this time the run ends with 2.
    if (step++ == 1) resultAfterRefusal = dialog.ModalResult();
    system.PushKey(Id(dialog), platform::keys::kReturn);
  };
  EXPECT_EQ(app.ShowModal(dialog), 2);
  EXPECT_EQ(resultAfterRefusal, 0);
  EXPECT_EQ(asked, 2);
}

TEST_F(ApplicationTest, NestedModalRunsRestoreEachOther) {
  TestForm inner{app};
  ShowAndSettle(mainForm);
  int innerResult = -1;
  std::vector<bool> during;  // main, dialog, inner while the inner run goes
  std::vector<bool> after;   // main, dialog after the inner run
  dialog.onKey = [&](int key) {
    if (key == 'N') {
      innerResult = inner.ShowModal();
      // Reached when the inner loop, which ran inside this key handler, has ended, while the outer
      // run is still going.
      after = {mainForm.Enabled(), dialog.Enabled()};
    } else if (key == platform::keys::kReturn) {
      dialog.SetModalResult(7);
    }
  };
  inner.onKey = [&](int) { inner.SetModalResult(3); };
  int step = 0;
  system.onIdle = [&] {
    // The count goes on across both loops: step 0 belongs to the outer run, 1 to the inner one and
    // 2 to the outer again.
    switch (step++) {
      case 0: system.PushKey(Id(dialog), 'N'); break;
      case 1:
        during = {mainForm.Enabled(), dialog.Enabled(), inner.Enabled()};
        system.PushKey(Id(dialog), platform::keys::kReturn);  // disabled: not taken
        system.PushKey(Id(inner), platform::keys::kSpace);
        break;
      case 2: system.PushKey(Id(dialog), platform::keys::kReturn); break;
      default: break;
    }
  };
  EXPECT_EQ(app.ShowModal(dialog), 7);
  EXPECT_EQ(innerResult, 3);
  EXPECT_EQ(during, (std::vector<bool>{false, false, true}));
  // mainForm stays disabled for the outer run; the end of the inner run gives back only dialog,
  // which that run had disabled.
  EXPECT_EQ(after, (std::vector<bool>{false, true}));
  EXPECT_TRUE(mainForm.Enabled());
  EXPECT_TRUE(dialog.Enabled());
}

TEST_F(ApplicationTest, OnlyAHiddenFormRunsModally) {
  ShowAndSettle(dialog);
  EXPECT_THROW(app.ShowModal(dialog), std::logic_error);
}

TEST_F(ApplicationTest, RunEndsWhenTheMainFormClosesOrTheSessionQuits) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "close");
    tests::FakeWindowSystem fake;
    // The order of declaration matters: the form is destroyed before the application it is
    // registered with, and the application before the window system it was given.
    Application application(fake);
    TestForm form(application);
    fake.onIdle = [&] {
      if (quit) {
        fake.PushQuit();
      } else {
        fake.PushClose(form.Native()->Id());
      }
    };
    application.Run();
    EXPECT_TRUE(application.Terminated());
    // A quit ends the run without closing the form, so closed stays 0. The form counts as shown
    // once although the test never shows it: Run() does.
    EXPECT_EQ(form.closed, quit ? 0 : 1);
    EXPECT_EQ(form.shown, 1);
  }
}

// The fake times at which a 100 ms timer fires when its handler takes
// `costs[i]` ms at its i-th call, and a key handler before its first turn
// takes `lateBy` ms.
std::vector<std::uint64_t> FireTimes(const std::vector<int>& costs, int lateBy) {
  tests::FakeWindowSystem fake;
  Application application(fake);
  TestForm form(application);
  form.onKey = [&](int) { fake.Advance(static_cast<std::uint64_t>(lateBy)); };
  bool keyed = false;
  fake.onIdle = [&] {
    // Queued once only, so lateBy delays just the first turn: with 130 the clock already stands at
    // 130 when the timer due at 100 gets its chance.
    if (!std::exchange(keyed, true)) fake.PushKey(form.Native()->Id(), platform::keys::kSpace);
  };
  std::vector<std::uint64_t> times;
  application.StartTimer(100, [&] {
    times.push_back(fake.Milliseconds());
    // times already holds this call, hence size() - 1: the first call takes costs[0]. The run ends
    // with the last cost, which keeps the index in range; costs must not be empty.
    fake.Advance(static_cast<std::uint64_t>(costs[times.size() - 1]));
    if (times.size() == costs.size()) application.Terminate();
  });
  application.Run();
  return times;
}

TEST(ApplicationTimers, FireOnTheirGridWithoutCatchingUp) {
  const struct {
    const char* name;
    std::vector<int> costs;
    int lateBy;
    std::vector<std::uint64_t> times;
  } cases[] = {
      {"on time", {0, 0, 0}, 0, {100, 200, 300}},
      {"slow handler", {30, 30, 30}, 0, {100, 200, 300}},
      {"late turn", {0, 0, 0}, 130, {130, 200, 300}},
      {"a whole period late", {100, 0, 0}, 0, {100, 200, 300}},
      {"more than a period late", {250, 0, 0}, 0, {100, 350, 450}},
  };
  // A turn less than a period late does not shift the grid: 130 is followed by 200. A handler that
  // takes 250 ms from 100 ends at 350, past the turns of 200 and 300; they become one fire at 350,
  // and the grid starts anew there, so the next is 450 and not 400.
  for (const auto& c : cases) EXPECT_EQ(FireTimes(c.costs, c.lateBy), c.times) << c.name;
}

TEST_F(ApplicationTest, TimerHandlersStopAndStartTimers) {
  app.StopTimer(12345);  // unknown: nothing happens
  // Declared ahead of the callback and captured by reference, as the id is known only once
  // StartTimer has returned.
  Application::TimerId a = 0;
  int aFires = 0;
  int bFires = 0;
  a = app.StartTimer(100, [&] {
    log.push_back("A " + Now());
    if (++aFires == 1) {
      // Started from inside a running callback at 100, so its turns are 150, 200 and 250.
      app.StartTimer(50, [&] {
        log.push_back("B " + Now());
        if (++bFires == 3) app.Terminate();
      });
    } else {
      app.StopTimer(a);
    }
  });
  app.Run();
  // At 200 both timers are due, and A, the one started first, goes first.
  EXPECT_EQ(log, (Log{"A 100", "B 150", "A 200", "B 200", "B 250"}));
}

TEST_F(ApplicationTest, TimerComponentRestartsOnlyWhenChanged) {
  Timer timer(app);
  timer.OnTimer = [&] {
    log.push_back("T " + Now());
    timer.SetEnabled(false);
  };
  timer.SetInterval(100);
  timer.SetEnabled(true);
  // On the heap so that the script can destroy it at 50, before its first turn at 100; its entry
  // must then not appear in the log.
  auto doomed = std::make_unique<Timer>(app);
  doomed->OnTimer = [&] { log.push_back("doomed"); };
  doomed->SetInterval(100);
  doomed->SetEnabled(true);

  Application::TimerId script = 0;
  script = app.StartTimer(50, [&] {
    log.push_back("script " + Now());
    if (system.Milliseconds() == 50) {
      timer.SetInterval(200);  // counts again from here: due at 250
      doomed.reset();
    } else if (system.Milliseconds() == 150) {
      timer.SetEnabled(true);  // already on: no restart
      timer.SetInterval(200);
    } else if (system.Milliseconds() == 400) {
      app.StopTimer(script);
      app.Terminate();
    }
  });
  app.Run();
  // With the first interval kept, T would have fired at 100; a restart at 150 would have moved it
  // from 250 to 350.
  EXPECT_EQ(log, (Log{"script 50", "script 100", "script 150", "script 200", "script 250", "T 250",
                      "script 300", "script 350", "script 400"}));
}

TEST_F(ApplicationTest, PostFromAnotherThreadWakesTheLoop) {
  // A long idle wait, so that the loop has to be woken by the post and not by the wait running
  // out.
  system.SetIdleWait(std::chrono::seconds(20));
  std::thread::id ranOn;
  // Started before Run(), so the task may arrive before the loop or during it, and either must do.
  // The jthread joins at the end of the scope, before ranOn goes.
  std::jthread poster([&] {
    app.Post([&] {
      ranOn = std::this_thread::get_id();
      mainForm.Close();
    });
  });
  app.Run();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_GE(system.Wakes(), 1);
  EXPECT_FALSE(mainForm.Visible());
}

TEST(ApplicationFailures, AreReportedOnceAndTheLoopGoesOn) {
  enum Source { Handler, TimerCallback, PostedTask, Painting };
  const struct {
    const char* name;
    Source source;
  } cases[] = {{"event handler", Handler},
               {"timer", TimerCallback},
               {"posted task", PostedTask},
               {"painting", Painting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::FakeWindowSystem fake;
    Application application(fake, &fake.boxes);
    application.SetTitle("Varnel");
    application.SetStderrName("varnel");
    TestForm form(application);
    Log seen;
    bool failed = false;
    // Fails once, after queueing what shows that the loop went on.
    const auto fail = [&] {
      // The flag is captured by reference, so the copies of this lambda given to the timer and the
      // task share it, and a later fire or repaint does not throw again.
      if (failed) return;
      failed = true;
      fake.PushKey(form.Native()->Id(), platform::keys::kSpace);
      fake.PushClose(form.Native()->Id());
      throw std::runtime_error("boom");
    };
    form.onKey = [&](int key) {
      if (key == platform::keys::kReturn) fail();
      // Not reached for the Return that fails, as the exception leaves the handler first.
      seen.push_back("key " + std::to_string(key));
    };
    switch (c.source) {
      case Handler:
        fake.onIdle = [&] {
          if (!failed) fake.PushKey(form.Native()->Id(), platform::keys::kReturn);
        };
        break;
      case TimerCallback: application.StartTimer(10, fail); break;
      case PostedTask: application.Post(fail); break;
      case Painting: form.onPaint = [&](Canvas&) { fail(); }; break;
    }
    ::testing::internal::CaptureStderr();
    application.Run();
    // The line is made of the stderr name, the caption and the text; the caption here is the
    // application's title, since the exception brings only a text.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "varnel: Varnel: boom\n");
    ASSERT_EQ(fake.boxes.Shown().size(), 1u);
    const auto& box = fake.boxes.Shown()[0];
    EXPECT_EQ(box.request.text, "boom");
    EXPECT_EQ(box.request.caption, "Varnel");
    EXPECT_EQ(box.request.icon, MessageIcon::Error);
    EXPECT_EQ(box.request.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner, form.Native()->Id());
    // The Space queued before the throw arrived after it, so the loop survived; the close request
    // behind it is what ends Run().
    EXPECT_EQ(seen, Log{"key 32"});
  }
}

// With owner left null the application chooses one: the main form when it is visible, otherwise
// none.
MessageBoxRequest Request(std::string text, MessageButtons buttons = MessageButtons::Ok,
                          NativeWindow* owner = nullptr) {
  MessageBoxRequest request;
  request.text = std::move(text);
  request.buttons = buttons;
  request.owner = owner;
  return request;
}

// A box for a failure also says so on stderr, as one line, for the terminal
// the program was started from; other boxes, and an application not given a
// name for stderr, write nothing there. The box itself keeps its text.
TEST(ApplicationFailures, BoxesForFailuresWriteOneLineToStderr) {
  const struct {
    const char* name;
    const char* stderrName;
    bool failure;
    std::string caption;
    std::string text;
    std::string line;
  } cases[] = {
      {"one line", "varnel", true, "Ошибка запуска", "Нет библиотеки: /p/dll/datares.dll",
       "varnel: Ошибка запуска: Нет библиотеки: /p/dll/datares.dll\n"},
      {"breaks of every kind, each run one space", "varnel", true, "Предупреждение!",
       "a\n\rb\r\nc\nd\re\n\n\nf", "varnel: Предупреждение!: a b c d e f\n"},
      {"breaks at the ends, in the caption too", "varnel", true, "\nError\r\n", "\r\ntext\n",
       "varnel: Error: text\n"},
      {"not a failure", "varnel", false, "Delete", "delete it?", ""},
      {"no name for stderr", "", true, "Error", "text", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::FakeWindowSystem fake;
    Application application(fake, &fake.boxes);
    application.SetStderrName(c.stderrName);
    MessageBoxRequest request = Request(c.text);
    // The request brings its own caption, and that is what the stderr line carries; no title is
    // set in this test.
    request.caption = c.caption;
    request.failure = c.failure;
    ::testing::internal::CaptureStderr();
    application.ShowMessage(request);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    ASSERT_EQ(fake.boxes.Shown().size(), 1u);
    EXPECT_EQ(fake.boxes.Shown()[0].request.text, c.text);
  }
}

TEST_F(ApplicationTest, MessagesAreOwnedByTheVisibleMainForm) {
  app.ShowMessage(Request("before"));
  ShowAndSettle(mainForm);
  // Set beforehand, because ShowMessage returns the box's answer from the same call.
  system.boxes.Answer(MessageResult::Yes);
  EXPECT_EQ(app.ShowMessage(Request("after", MessageButtons::YesNo)), MessageResult::Yes);
  ShowAndSettle(dialog);
  app.ShowMessage(Request("own", MessageButtons::Ok, dialog.Native()));
  const auto& shown = system.boxes.Shown();
  ASSERT_EQ(shown.size(), 3u);
  // Id 0 stands for no owner: mainForm was not visible yet. The third box keeps the owner it
  // named, although mainForm is visible by then.
  EXPECT_EQ(shown[0].owner, 0u);
  EXPECT_EQ(shown[1].owner, Id(mainForm));
  EXPECT_EQ(shown[2].owner, Id(dialog));
}

TEST(ApplicationForms, FirstFormIsTheMainFormUnlessOneIsSet) {
  tests::FakeWindowSystem fake;
  Application application(fake);
  auto first = std::make_unique<TestForm>(application);
  TestForm second(application);
  EXPECT_EQ(application.MainForm(), first.get());
  application.SetMainForm(second);
  EXPECT_EQ(application.MainForm(), &second);
  application.SetMainForm(*first);
  first.reset();
  // The role does not pass on to second when the main form is destroyed; the application is left
  // without one until SetMainForm is called.
  EXPECT_EQ(application.MainForm(), nullptr);
  EXPECT_EQ(application.Forms(), std::vector<Form*>{&second});
}

}  // namespace
}  // namespace varnel::tests
