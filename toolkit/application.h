#pragma once
// The application object: its forms, the message loop, modal runs, timers on
// the user-interface thread, message boxes, and the default report of
// failures that escape an event handler.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/window_system.h"

namespace varnel::toolkit {

class Form;

class Application {
 public:
  // Boxes are the toolkit's own windows unless `boxes` is given (tests
  // script their answers that way); given ones must outlive the application.
  explicit Application(platform::WindowSystem& system, platform::MessageBoxes* boxes = nullptr);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  platform::WindowSystem& System() const { return *m_system; }

  // How many pixels of the screen each pixel of the forms covers, across
  // and down (2 on a screen of twice the usual density); set before the
  // first form is shown.
  int Scale() const { return m_scale; }
  void SetScale(int scale) { m_scale = scale < 1 ? 1 : scale; }

  const std::string& Title() const { return m_title; }
  void SetTitle(std::string utf8) { m_title = std::move(utf8); }

  // The first form registered becomes the main form unless one is set.
  void SetMainForm(Form& form);
  Form* MainForm() const { return m_mainForm; }
  // For a form that must never be the main form (a box made while there is
  // none): the next form registered takes the role instead.
  void ReleaseMainForm(const Form& form);

  // Shows the main form and handles events until it closes or Terminate.
  void Run();
  // Handles every pending event, runs due timers and posted tasks, and
  // repaints invalidated forms; then returns.
  void ProcessMessages();
  // Shows the form and handles events until it closes or sets a modal result;
  // every other form is disabled meanwhile. Returns the modal result.
  int ShowModal(Form& form);
  // The same for a message box: it runs on after Terminate (a box may say why
  // the program ends) but ends at once at a quit request, with result 0.
  int ShowBox(Form& form);
  void Terminate();
  bool Terminated() const { return m_terminated; }
  // The session asked the program to end (Event::Type::Quit); boxes asked
  // for from then on are not shown.
  bool QuitRequested() const { return m_quitRequested; }

  // Runs the task on the user-interface thread at the next turn of the loop.
  // The only call that may come from another thread.
  void Post(std::function<void()> task);
  // Post as a value, for code below the toolkit.
  platform::PostToUi Poster() {
    return [this](std::function<void()> task) { Post(std::move(task)); };
  }

  // Interval timers on the user-interface thread. Ids are never 0.
  using TimerId = std::uint32_t;
  TimerId StartTimer(int intervalMs, std::function<void()> onTimer);
  void StopTimer(TimerId id);

  // A message box owned by the main form (when it has a window). A box for a
  // failure also writes "NAME: caption: text" to stderr as one line (breaks
  // in the text become spaces), NAME as SetStderrName gave it; even a box
  // that a quit request keeps from showing does.
  platform::MessageResult ShowMessage(platform::MessageBoxRequest request);
  // The program's name before the failure lines on stderr; empty (at
  // first): failure boxes write nothing there.
  void SetStderrName(std::string name) { m_stderrName = std::move(name); }
  // The language of the boxes' buttons (English at first): ShowMessage puts
  // it into every request.
  void SetInterfaceLanguage(platform::InterfaceLanguage language) { m_language = language; }
  platform::MessageBoxes& Boxes();
  // The default report: a box with the failure's text; the loop goes on.
  void ReportFailure(const std::exception& failure);

  // For forms: registration and event routing.
  void AddForm(Form* form);
  void RemoveForm(Form* form);
  const std::vector<Form*>& Forms() const { return m_forms; }

 private:
  // One turn: wait up to `timeoutMs` for an event, then handle everything due.
  void Turn(int timeoutMs);
  int RunModal(Form& form, bool isBox);
  void Dispatch(const platform::Event& event);
  void RunDueTimers();
  void RunPostedTasks();
  void PaintForms();
  int MillisecondsToNextTimer() const;
  bool IsRegistered(const Form* form) const;

  struct TimerEntry {
    int intervalMs;
    std::uint64_t due;
    std::function<void()> onTimer;
  };

  platform::WindowSystem* m_system;
  int m_scale = 1;
  std::string m_title;
  std::string m_stderrName;
  Form* m_mainForm = nullptr;
  std::vector<Form*> m_forms;
  bool m_terminated = false;
  bool m_quitRequested = false;
  platform::MessageBoxes* m_boxes;
  std::unique_ptr<platform::MessageBoxes> m_ownBoxes;  // the toolkit's, made on first use
  platform::InterfaceLanguage m_language = platform::InterfaceLanguage::English;
  std::map<TimerId, TimerEntry> m_timers;
  TimerId m_nextTimer = 1;
  mutable std::mutex m_postedMutex;
  std::deque<std::function<void()>> m_posted;
};

// A timer component owned by a form, as the original's forms carry them.
class Timer {
 public:
  explicit Timer(Application& app);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(int ms);
  int Interval() const { return m_interval; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return m_enabled; }
  std::function<void()> OnTimer;

 private:
  void Restart();
  Application* m_app;
  int m_interval = 1000;
  bool m_enabled = false;
  Application::TimerId m_id = 0;
};

}  // namespace varnel::toolkit
