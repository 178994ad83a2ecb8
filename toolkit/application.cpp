#include "toolkit/application.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "toolkit/form.h"
#include "toolkit/message_box_form.h"

namespace varnel::toolkit {

using platform::Event;

namespace {

// The text on one line: each run of line breaks (the boxes' texts break
// with "\n", "\r\n" and even "\n\r") becomes one space, none at the ends.
std::string OneLine(std::string_view text) {
  std::string line;
  bool inBreak = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      inBreak = true;
      continue;
    }
    if (inBreak && !line.empty()) line += ' ';
    inBreak = false;
    line += c;
  }
  return line;
}

}  // namespace

Application::Application(platform::WindowSystem& system, platform::MessageBoxes* boxes)
    : m_system(&system), m_boxes(boxes) {}

Application::~Application() = default;

void Application::SetMainForm(Form& form) { m_mainForm = &form; }

void Application::ReleaseMainForm(const Form& form) {
  if (m_mainForm == &form) m_mainForm = nullptr;
}

void Application::AddForm(Form* form) {
  m_forms.push_back(form);
  if (!m_mainForm) m_mainForm = form;
}

void Application::RemoveForm(Form* form) {
  std::erase(m_forms, form);
  if (m_mainForm == form) m_mainForm = nullptr;
}

void Application::Run() {
  if (m_terminated) return;
  if (m_mainForm) m_mainForm->Show();
  while (!m_terminated) Turn(MillisecondsToNextTimer());
}

void Application::ProcessMessages() {
  Event event;
  while (m_system->WaitEvent(event, 0)) Dispatch(event);
  RunDueTimers();
  RunPostedTasks();
  PaintForms();
}

int Application::ShowModal(Form& form) { return RunModal(form, false); }

int Application::ShowBox(Form& form) { return RunModal(form, true); }

int Application::RunModal(Form& form, bool isBox) {
  if (form.Visible() || !form.Enabled()) {
    throw std::logic_error("only a hidden, enabled form can be shown modally");
  }
  // Only the windows that take input now are switched off, and exactly those
  // are switched on again, so that nested runs restore each other's state.
  std::vector<Form*> disabled;
  for (Form* other : m_forms) {
    if (other != &form && other->Visible() && other->Enabled()) {
      other->SetEnabled(false);
      disabled.push_back(other);
    }
  }
  struct Restore {
    Application& app;
    Form& form;
    std::vector<Form*>& disabled;
    ~Restore() {
      if (app.IsRegistered(&form)) form.Hide();
      for (Form* other : disabled) {
        if (app.IsRegistered(other)) other->SetEnabled(true);
      }
    }
  } restore{*this, form, disabled};

  form.SetModalResult(0);
  form.Show();
  const auto ended = [&] { return isBox ? m_quitRequested : m_terminated; };
  while (form.Visible() && form.ModalResult() == 0 && !ended()) {
    Turn(MillisecondsToNextTimer());
  }
  return form.ModalResult();
}

void Application::Terminate() { m_terminated = true; }

void Application::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(m_postedMutex);
    m_posted.push_back(std::move(task));
  }
  m_system->Wake();
}

Application::TimerId Application::StartTimer(int intervalMs, std::function<void()> onTimer) {
  // A zero interval would keep the loop busy; the shortest period is 1 ms.
  const int interval = std::max(1, intervalMs);
  TimerId id = m_nextTimer++;
  if (id == 0) id = m_nextTimer++;
  m_timers[id] = {interval, m_system->Milliseconds() + interval, std::move(onTimer)};
  return id;
}

void Application::StopTimer(TimerId id) { m_timers.erase(id); }

platform::MessageResult Application::ShowMessage(platform::MessageBoxRequest request) {
  if (!request.owner && m_mainForm && m_mainForm->Visible()) {
    request.owner = m_mainForm->Native();
  }
  request.language = m_language;
  if (request.failure && !m_stderrName.empty()) {
    // One write, so that the line stays whole beside other writers.
    const std::string line =
        m_stderrName + ": " + OneLine(request.caption) + ": " + OneLine(request.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  return Boxes().Show(request);
}

platform::MessageBoxes& Application::Boxes() {
  if (m_boxes) return *m_boxes;
  if (!m_ownBoxes) m_ownBoxes = std::make_unique<ToolkitMessageBoxes>(*this);
  return *m_ownBoxes;
}

void Application::ReportFailure(const std::exception& failure) {
  platform::MessageBoxRequest request;
  request.text = failure.what();
  request.caption = m_title;
  request.icon = platform::MessageIcon::Error;
  request.buttons = platform::MessageButtons::Ok;
  request.failure = true;
  ShowMessage(std::move(request));
}

bool Application::IsRegistered(const Form* form) const {
  return std::find(m_forms.begin(), m_forms.end(), form) != m_forms.end();
}

void Application::Turn(int timeoutMs) {
  // Forms are painted before the loop waits, so a form just shown has its
  // picture before the first event comes. One event per turn: a handler that
  // ends a modal run lets the run return before the next event is looked at,
  // so events for the owner reach it once it is enabled again.
  PaintForms();
  Event event;
  if (m_system->WaitEvent(event, timeoutMs)) Dispatch(event);
  RunDueTimers();
  RunPostedTasks();
}

void Application::Dispatch(const Event& event) {
  switch (event.type) {
    case Event::Type::None:
    case Event::Type::Wake: return;  // posted tasks run after every event
    case Event::Type::Quit:
      m_quitRequested = true;
      Terminate();
      return;
    default: break;
  }
  for (Form* form : m_forms) {
    if (form->Native() && form->Native()->Id() == event.window) {
      try {
        form->HandleEvent(event);
      } catch (const std::exception& failure) {
        ReportFailure(failure);
      }
      return;
    }
  }
}

void Application::RunDueTimers() {
  const std::uint64_t now = m_system->Milliseconds();
  std::vector<TimerId> due;
  for (const auto& [id, timer] : m_timers) {
    if (timer.due <= now) due.push_back(id);
  }
  // Timers started by a callback wait for their first interval; stopped ones
  // are looked up again and skipped.
  for (const TimerId id : due) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) continue;
    TimerEntry& timer = it->second;
    // Due times stay on the grid of the first one, so that late turns do not
    // add up; a timer more than a period late starts again from now instead
    // of catching up in a burst.
    timer.due += timer.intervalMs;
    if (timer.due <= now) timer.due = now + timer.intervalMs;
    // A copy: the callback may stop its own timer.
    const std::function<void()> onTimer = timer.onTimer;
    try {
      if (onTimer) onTimer();
    } catch (const std::exception& failure) {
      ReportFailure(failure);
    }
  }
}

void Application::RunPostedTasks() {
  std::deque<std::function<void()>> tasks;
  {
    const std::lock_guard lock(m_postedMutex);
    tasks.swap(m_posted);
  }
  for (const auto& task : tasks) {
    try {
      if (task) task();
    } catch (const std::exception& failure) {
      ReportFailure(failure);
    }
  }
}

void Application::PaintForms() {
  const std::vector<Form*> forms = m_forms;
  for (Form* form : forms) {
    if (!IsRegistered(form)) continue;
    try {
      form->PaintIfNeeded();
    } catch (const std::exception& failure) {
      ReportFailure(failure);
    }
  }
}

int Application::MillisecondsToNextTimer() const {
  {
    const std::lock_guard lock(m_postedMutex);
    if (!m_posted.empty()) return 0;
  }
  if (m_timers.empty()) return -1;
  std::uint64_t next = UINT64_MAX;
  for (const auto& [id, timer] : m_timers) next = std::min(next, timer.due);
  const std::uint64_t now = m_system->Milliseconds();
  if (next <= now) return 0;
  return static_cast<int>(std::min<std::uint64_t>(next - now, INT_MAX));
}

Timer::Timer(Application& app) : m_app(&app) {}

Timer::~Timer() {
  if (m_id != 0) m_app->StopTimer(m_id);
}

// As the original's timer component: changing a value restarts the count,
// setting the value it already has changes nothing.
void Timer::SetInterval(int ms) {
  if (ms == m_interval) return;
  m_interval = ms;
  Restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  Restart();
}

void Timer::Restart() {
  if (m_id != 0) m_app->StopTimer(std::exchange(m_id, 0));
  if (!m_enabled || m_interval <= 0) return;
  m_id = m_app->StartTimer(m_interval, [this] {
    // A copy: the handler may replace itself or free the component.
    const std::function<void()> onTimer = OnTimer;
    if (onTimer) onTimer();
  });
}

}  // namespace varnel::toolkit
