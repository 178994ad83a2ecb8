// Start and the session launch: the notice views before a session, one
// session of the course's first due entry, and the accounting after it.

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "course/accounting.h"
#include "display/session_record.h"
#include "messages/message_table.h"
#include "platform/date_format.h"
#include "platform/date_time.h"
#include "platform/path_text.h"
#include "platform/text_codec.h"
#include "session/launch_plan.h"
#include "windows/main_window.h"
#include "windows/message_numbers.h"

namespace varnel::windows {

using display::SessionOutcome;

namespace {

constexpr int kInstructionsPoints = 8;

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The message table has no number for it: the program's own words, in the
// table's language.
std::string NotRecordedText(const course::Course& course, const std::string& reason) {
  const std::string title = platform::Cp1251ToUtf8(course.Title);
  const std::string file = platform::Utf8Of(course.SourcePath.filename());
  const bool russian = messages::TheInterfaceLanguage() == platform::InterfaceLanguage::Russian;
  std::string text = russian ? "Сеанс не удалось записать в курс "
                             : "The session could not be recorded in the course ";
  text += title.empty()
              ? file
              : (russian ? "«" + title + "» (" + file + ")" : "\"" + title + "\" (" + file + ")");
  return text + ": " + reason + ".";
}

}  // namespace

void MainWindow::OnStartClick() {
  if (m_rebuilding) return;
  course::Course* course = SelectedCourse();
  if (course == nullptr) return;
  const bool arc4 = course::IsArc4Path(course->SourcePath);

  platform::FontSpec font = instructionsLabel.Font();
  font.pixelHeight = platform::PointsToPixels(kInstructionsPoints);
  instructionsLabel.SetFont(font);
  instructionsLabel.SetCaption(InstructionsText);

  if (entryList.Visible()) {
    // From the lists: the instructions, or for an .arc4 course the date
    // notice first. The lists' keys go to nobody rather than on to a button,
    // which a click on Start would then show marked.
    (arc4 ? dateNoticeLabel : instructionsLabel).SetVisible(true);
    if (FocusedControl() == &courseList || FocusedControl() == &entryList) SetFocus(nullptr);
    courseList.SetEnabled(false);
    statusLabel.SetVisible(false);
    entryList.SetVisible(false);
  } else if (!arc4 || instructionsLabel.Visible()) {
    LaunchSession(*course);
  } else {
    // From the date notice to the instructions.
    instructionsLabel.SetVisible(true);
    dateNoticeLabel.SetVisible(false);
  }
}

void MainWindow::LogSession(const session::DisplayInputs& inputs, SessionOutcome outcome,
                            const std::optional<platform::FileResult>& saved) {
  if (!Launch.appendSessionLog) return;
  try {
    const display::SessionTiming timing =
        Launch.sessionTiming ? Launch.sessionTiming() : display::SessionTiming{};
    display::SessionRecord record;
    record.time = platform::IsoDateTime(Launch.now ? Launch.now() : platform::NowDateTime());
    record.courseFile = inputs.courseFileName;
    record.entry = inputs.entryName;
    record.outcome = outcome;
    if (saved) {
      record.saved = static_cast<bool>(*saved);
      if (!*saved) record.saveFailure = saved->failure;
    }
    // A display that failed before its device was made had no presents.
    record.presentation = timing.path.name.empty() ? "none" : timing.path.name;
    // The rate the screen stamps showed, where they showed one.
    if (timing.refreshHz > 0) {
      record.refreshHz = timing.refreshHz;
    } else if (timing.path.refreshHz > 0) {
      record.refreshHz = timing.path.refreshHz;
    }
    record.scheduling = timing.scheduling;
    record.screenStamps = timing.stamps == platform::StampKind::Screen;
    for (std::size_t i = 0; i < record.phases.size(); ++i) {
      record.phases[i] =
          display::MakePhaseRecord(inputs.rates[i], inputs.durations[i], timing.phases[i]);
    }
    for (const display::PhaseChange& change : timing.changes) {
      record.phaseChanges.push_back(display::MakePhaseChangeRecord(change));
    }
    Launch.appendSessionLog(display::SessionRecordToJson(record) + "\n");
  } catch (const std::exception&) {
    // The log is for looking back; the session has been accounted already.
  }
}

void MainWindow::ShowTimeShiftSplash(std::int32_t index) {
  if (Launch.showTimeShiftSplash) Launch.showTimeShiftSplash(index);
}

void MainWindow::SetSessionScreenSaverTimeout(std::int32_t seconds) {
  SavedScreenSaverTimeout = Launch.screenSaverTimeout ? Launch.screenSaverTimeout() : 0;
  // A screen saver the user switched off (timeout 0) stays off: any timeout
  // would switch it on for the session.
  m_screenSaverTimeoutSet = SavedScreenSaverTimeout > 0 && Launch.setScreenSaverTimeout;
  if (m_screenSaverTimeoutSet) Launch.setScreenSaverTimeout(seconds);
}

void MainWindow::RestoreScreenSaverTimeout() {
  if (!std::exchange(m_screenSaverTimeoutSet, false)) return;
  Launch.setScreenSaverTimeout(SavedScreenSaverTimeout);
}

void MainWindow::ShowListView() {
  courseList.SetEnabled(true);
  entryList.SetVisible(true);
  statusLabel.SetVisible(true);
  instructionsLabel.SetVisible(false);
  dateNoticeLabel.SetVisible(false);
  // The notices took the focus from the lists; the keys work again at once.
  // A button that has it keeps it.
  if (!FocusedControl()) SetFocus(&courseList);
}

void MainWindow::LaunchSession(course::Course& course) {
  const session::LaunchPlan plan = session::PlanLaunch(course);
  std::filesystem::path codeImage;

  // The splash and the code image come on every launch of an .arc4 course,
  // before the entry is chosen; a failure here leaves the notice view as it
  // is and reaches the default report.
  if (plan.isArc4) {
    ShowTimeShiftSplash(plan.splashIndex);
    if (Launch.makeCodeImage) {
      static const std::array<std::uint8_t, course::kValueBlockSize> kZeroBlock{};
      std::array<std::uint8_t, course::kValueBlockSize> block = kZeroBlock;
      if (course.ExtraBlock) {
        const course::ValueBlockBytes& bytes = std::as_const(course.ExtraBlock->ValueBlock);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = bytes[i];
      }
      codeImage = Launch.makeCodeImage(block, platform::Utf8Of(course.SourcePath.filename()));
    }
  }

  // A course without an entry to play (no entries, or a header that did not
  // read) plays nothing: back to the lists, and the program goes on.
  course::CourseEntry* entry =
      plan.playedIndex < 0 ? nullptr : course.Entry(unsigned(plan.playedIndex));
  if (entry == nullptr) {
    if (!codeImage.empty()) RemoveQuietly(codeImage);
    ShowListView();
    return;
  }
  entryList.SetItemIndex(plan.chosenIndex);
  const course::SessionDateSlots datesCopy = entry->SessionDates;
  SetSessionScreenSaverTimeout(static_cast<std::int32_t>(plan.sessionTotal));

  SessionOutcome outcome = SessionOutcome::NotPlayed;
  std::exception_ptr failure;
  session::DisplayInputs inputs;
  try {
    inputs = session::InputsFor(plan);
    inputs.codeImagePath = codeImage;
    inputs.courseFileName = platform::Utf8Of(course.SourcePath.filename());
    inputs.entryName = platform::Cp1251ToUtf8(entry->Name);
    if (Launch.playSession) outcome = Launch.playSession(inputs);
  } catch (...) {
    failure = std::current_exception();
    outcome = SessionOutcome::Failed;
  }

  // Whatever way the display ended: the window comes back, the question,
  // the accounting, the timeout, the completion, the code image, the end.
  // Only a session that played counts: to its end, or stopped by the user
  // who then says it should. One that failed, or that a request to end the
  // program cut short, is neither asked about nor counted.
  SetEnabled(true);
  CentreOnScreen();
  const bool played = outcome == SessionOutcome::Completed || outcome == SessionOutcome::Aborted;
  bool counts = outcome == SessionOutcome::Completed;
  if (outcome == SessionOutcome::Aborted) {
    counts = Box(message_numbers::kCountAbortedSession, message_numbers::kBoxCaption,
                 platform::MessageIcon::Question,
                 platform::MessageButtons::YesNo) == platform::MessageResult::Yes;
  }
  std::optional<platform::FileResult> saved;
  if (counts) {
    entry->SessionDates = datesCopy;
    saved =
        course::RecordSession(course, *entry, Launch.now ? Launch.now() : platform::NowDateTime());
    // Pending messages run, but input must not reach a command now: Add or
    // Delete would rebuild the catalogue and free the course still in use.
    SetEnabled(false);
    App().ProcessMessages();
    SetEnabled(true);
  }
  UpdateStatus();
  // A session that counts and could not be recorded is not lost without a
  // word.
  if (saved && !*saved) {
    FailureBox(NotRecordedText(course, saved->failure), message_numbers::kBoxCaption,
               platform::MessageIcon::Warning, platform::MessageButtons::Ok);
  }
  LogSession(inputs, outcome, saved);
  ShowListView();
  RestoreScreenSaverTimeout();

  // A session that did not play changes nothing on disk, not even a course
  // that was already complete.
  if (!played || course::RemainingSessions(course) > 0) {
    entryList.SetItemIndex(plan.chosenIndex);
  } else {
    Box(message_numbers::kCourseCompleted, message_numbers::kBoxCaption,
        platform::MessageIcon::Information, platform::MessageButtons::Ok);
    const std::filesystem::path finished = course.SourcePath;
    RemoveQuietly(finished);
    CurrentTitle.clear();
    RefillCourses();  // frees the course object
  }
  if (!codeImage.empty()) RemoveQuietly(codeImage);
  Close();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace varnel::windows
