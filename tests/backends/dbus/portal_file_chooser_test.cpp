// The portal's file chooser against a stand-in portal on a bus of each
// test's own: what reaches the portal, and what its answers make of Add.

#include "backends/dbus/portal_file_chooser.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/private_bus.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "windows/file_services.h"

namespace varnel::tests {
namespace {

using dbus::PortalFileChooser;
using platform::FileChooserError;
using platform::FileChooserRequest;
using platform::FileChooserUnavailable;
using Json = nlohmann::json;

// As Add asks for a course.
FileChooserRequest CourseRequest() {
  FileChooserRequest request = windows::CourseOpenDialog();
  request.title = windows::OpenDialogTitle(platform::InterfaceLanguage::Russian);
  return request;
}

class PortalTest : public ::testing::Test {
 protected:
  // The stand-in portal, answering as `answer` says (see the script).
  void Offer(const std::string& answer, int delayMs = 300) {
    ASSERT_TRUE(bus.Up()) << "no dbus-daemon (package dbus-daemon)";
    ASSERT_TRUE(bus.Start({VARNEL_FAKE_PORTAL, answer, std::to_string(delayMs)}))
        << "the stand-in portal did not start";
  }

  PortalFileChooser Chooser(int answerTimeoutMs = PortalFileChooser::kAnswerTimeoutMs) {
    platform::OutsideDialogHost host;
    host.whileWaiting = [this] { ++turns; };
    host.quitting = [this] { return quitAfterTurns >= 0 && turns >= quitAfterTurns; };
    host.parentWindow = [] { return std::string("x11:1c00005"); };
    return PortalFileChooser(host, 5, answerTimeoutMs);
  }

  // The arguments of the calls of OpenFile the portal had, and the requests
  // closed.
  std::vector<Json> OpenFileCalls() const {
    std::vector<Json> calls;
    for (const std::string& line : bus.Calls()) {
      if (line.starts_with("OpenFile ")) calls.push_back(Json::parse(line.substr(9)));
    }
    return calls;
  }
  std::vector<std::string> Closed() const {
    std::vector<std::string> closed;
    for (const std::string& line : bus.Calls()) {
      if (line.starts_with("Close ")) closed.push_back(line.substr(6));
    }
    return closed;
  }

  PrivateBus bus;
  int turns = 0;
  int quitAfterTurns = -1;  // never
};

TEST_F(PortalTest, AsksForOneFileModalToTheParentWithTheFilterBlindToCase) {
  Offer("choose:/home/u/Рабочий стол/курс 1.dat4");
  FileChooserRequest request = CourseRequest();
  request.initialFolder = "/home/u/Рабочий стол";
  EXPECT_EQ(Chooser().ChooseFileToOpen(request), "/home/u/Рабочий стол/курс 1.dat4");
  EXPECT_GE(turns, 1) << "the program's loop went on while the dialog was open";

  const std::vector<Json> calls = OpenFileCalls();
  ASSERT_EQ(calls.size(), 1u);
  const Json& call = calls[0];
  EXPECT_EQ(call["parent"], "x11:1c00005");
  EXPECT_EQ(call["title"], "Открыть");
  const Json& options = call["options"];
  EXPECT_EQ(options["modal"], true);
  const Json courses = Json::array({"Varnel Therapy Files (*.dat4)", {{0, "*.[dD][aA][tT]4"}}});
  EXPECT_EQ(options["filters"], Json::array({courses}));
  EXPECT_EQ(options["current_filter"], courses);
  EXPECT_EQ(options["current_folder"],
            (Json{{"bytes", "/home/u/Рабочий стол"}, {"nul_ended", true}}));
  EXPECT_FALSE(options.contains("multiple") && options["multiple"] == true);
  // The request where the portal puts it for this connection and token, so
  // that its answer could be waited for before the call returned.
  const std::string token = options["handle_token"];
  EXPECT_FALSE(token.empty());
  const std::string handle = call["handle"];
  EXPECT_TRUE(handle.starts_with("/org/freedesktop/portal/desktop/request/1_")) << handle;
  EXPECT_TRUE(handle.ends_with("/" + token)) << handle;
  EXPECT_TRUE(Closed().empty()) << "an answered request is not closed";
}

TEST_F(PortalTest, WithoutAFolderOrFilterTheOptionsLeaveThemOut) {
  Offer("cancel", 0);
  FileChooserRequest bare;
  EXPECT_EQ(Chooser().ChooseFileToOpen(bare), std::nullopt);
  const std::vector<Json> calls = OpenFileCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["title"], "");
  const Json& options = calls[0]["options"];
  EXPECT_FALSE(options.contains("filters"));
  EXPECT_FALSE(options.contains("current_filter"));
  EXPECT_FALSE(options.contains("current_folder"));
  EXPECT_EQ(options["modal"], true);
}

// What each answer of the portal makes of the dialog: a file, nothing, a
// failure to report, or no portal's dialog at all, so that another stands
// in.
TEST_F(PortalTest, EachAnswerOfThePortal) {
  enum class Outcome { Chosen, Cancelled, Failed, Unavailable };
  const struct {
    const char* answer;
    Outcome outcome;
    std::filesystem::path chosen = {};
  } cases[] = {
      {"choose:/tmp/a b%#.dat4", Outcome::Chosen, "/tmp/a b%#.dat4"},
      {"choose:/tmp/course", Outcome::Chosen, "/tmp/course.dat4"},  // the default extension
      {"uri:file://localhost/tmp/x.dat4", Outcome::Chosen, "/tmp/x.dat4"},
      {"elsewhere:/tmp/e.dat4", Outcome::Chosen, "/tmp/e.dat4"},
      {"cancel", Outcome::Cancelled},
      // GTK's portal says so when the window manager closed the dialog.
      {"other", Outcome::Cancelled},
      {"uri:sftp://host/x.dat4", Outcome::Failed},
      {"refuse", Outcome::Unavailable},
      {"no-chooser", Outcome::Unavailable},
      {"vanish", Outcome::Unavailable},
      {"", Outcome::Unavailable},  // no portal on the bus
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    bus.StopServices();
    std::filesystem::remove(bus.Log());
    if (*c.answer) Offer(c.answer, 50);
    Outcome outcome = Outcome::Cancelled;
    std::optional<std::filesystem::path> chosen;
    try {
      chosen = Chooser().ChooseFileToOpen(CourseRequest());
      outcome = chosen ? Outcome::Chosen : Outcome::Cancelled;
    } catch (const FileChooserUnavailable&) {
      outcome = Outcome::Unavailable;
    } catch (const FileChooserError&) {
      outcome = Outcome::Failed;
    }
    EXPECT_EQ(outcome, c.outcome);
    if (c.outcome == Outcome::Chosen) {
      EXPECT_EQ(chosen, c.chosen);
    }
    EXPECT_TRUE(Closed().empty());
  }
}

// Told to quit while the dialog is open, or the portal not taking the
// request in time: the request is closed, which takes its dialog down.
TEST_F(PortalTest, AQuitOrAPortalThatDoesNotAnswerClosesTheRequest) {
  Offer("hold");
  quitAfterTurns = 3;
  EXPECT_EQ(Chooser().ChooseFileToOpen(CourseRequest()), std::nullopt);
  std::vector<Json> calls = OpenFileCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(Closed(), std::vector<std::string>{calls[0]["handle"]});

  bus.StopServices();
  std::filesystem::remove(bus.Log());
  Offer("silent");
  quitAfterTurns = -1;
  EXPECT_THROW(Chooser(200).ChooseFileToOpen(CourseRequest()), FileChooserUnavailable);
  calls = OpenFileCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(Closed(), std::vector<std::string>{calls[0]["handle"]});
}

TEST(PortalFileChooser, WithoutABusThereIsNoPortal) {
  TempDir empty;
  const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const ScopedEnv runtime("XDG_RUNTIME_DIR", empty.path().string());
  EXPECT_THROW(PortalFileChooser({}).ChooseFileToOpen(CourseRequest()), FileChooserUnavailable);
}

TEST(PathOfFileUri, LocalFilesOnly) {
  const struct {
    const char* uri;
    std::optional<std::filesystem::path> path;
  } cases[] = {
      {"file:///home/u/a%20b.dat4", "/home/u/a b.dat4"},
      {"file:///home/u/%D0%BA%D1%83%D1%80%D1%81.dat4", "/home/u/курс.dat4"},
      {"file:///home/u/курс.dat4", "/home/u/курс.dat4"},
      // No name holds a slash: an escaped one names no file.
      {"file:///a%2fb", std::nullopt},
      {"file:///a%2Fb", std::nullopt},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://otherhost/tmp/x", std::nullopt},
      {"file://localhostx/tmp/x", std::nullopt},
      {"sftp://host/tmp/x", std::nullopt},
      {"/tmp/x", std::nullopt},
      {"file:///tmp/x%2", std::nullopt},
      {"file:///tmp/x%zz", std::nullopt},
      {"file:///tmp/x%00", std::nullopt},
      {"file:///tmp/x?query", std::nullopt},
      {"file:///tmp/x#here", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(dbus::PathOfFileUri(c.uri), c.path);
  }
}

}  // namespace
}  // namespace varnel::tests
