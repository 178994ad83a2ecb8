/*
 * Runs SwayIdleInhibitor against a fake sway that listens on a Unix socket in a temporary folder.
 * The fake serves its clients on a thread of its own, one message per connection, and keeps what
 * it was sent, so a test can compare the commands with the calls it made. A test picks the answer
 * with Set before the inhibitor connects. Held then shows whether the answer was taken as a yes,
 * and Commands shows whether Release had anything to undo.
 */
#include "backends/sway/sway_idle_inhibitor.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

using sway::SwayIdleInhibitor;
using namespace std::chrono_literals;

// A sway socket: takes each client's message, records its payload, and
// answers with `reply` as a RUN_COMMAND answer (or not at all, or with
// `raw` bytes as they are).
class FakeSway {
 public:
  enum class Answer { Reply, Silence, Raw };

  explicit FakeSway(const std::string& path) : m_path(path) {
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the zeroed address supplies the
    // terminating null.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::listen(m_listener, 4), 0);
    // Starts last: the socket is listening by then, and the members declared after m_thread, which
    // Serve uses, are already built.
    m_thread = std::thread([this] { Serve(); });
  }
  ~FakeSway() {
    m_stop = true;
    // Serve sees m_stop once its current poll or client is done. Joining before the close keeps
    // the thread from polling a closed descriptor.
    m_thread.join();
    ::close(m_listener);
  }

  void Set(Answer answer, std::string reply) {
    std::lock_guard lock(m_mutex);
    m_answer = answer;
    m_reply = std::move(reply);
  }
  std::vector<std::string> Commands() {
    std::lock_guard lock(m_mutex);
    return m_commands;
  }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd p{m_listener, POLLIN, 0};
      // The 20 ms limit bounds how long an idle thread takes to notice m_stop.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Handle(client);
      ::close(client);
    }
  }

  void Handle(int client) {
    char header[14];
    // The i3 IPC header is 14 bytes: 6 of magic, 4 of payload length, 4 of message type.
    // MSG_WAITALL gathers them even if they arrive in pieces; a client that closes early is
    // dropped unrecorded.
    if (::recv(client, header, sizeof(header), MSG_WAITALL) != sizeof(header)) return;
    std::uint32_t fields[2];
    // The numbers start at offset 6, which is not aligned for a uint32, hence the copy. For
    // "[pid=4321] inhibit_idle open" they are 28 and 0.
    std::memcpy(fields, header + 6, sizeof(fields));
    std::string payload(fields[0], '\0');
    if (::recv(client, payload.data(), payload.size(), MSG_WAITALL) !=
        static_cast<ssize_t>(payload.size())) {
      return;
    }
    // Held until the answer is sent, so Set and Commands wait for a client being served. The
    // command is recorded first, so whoever has read an answer finds its command in the list.
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::string(header, 6) + " type " + std::to_string(fields[1]) + ": " +
                         payload);
    if (m_answer == Answer::Silence) {
      // Holds the connection open without a word until the client gives up.
      char byte;
      // A client that closes makes the socket readable and ends the wait early; otherwise it lasts
      // 2 seconds, with the mutex held.
      pollfd p{client, POLLIN, 0};
      ::poll(&p, 1, 2000);
      (void)::recv(client, &byte, 1, 0);
      return;
    }
    std::string message = m_reply;
    if (m_answer == Answer::Reply) {
      // Length and type in the machine's byte order, as the protocol has them; type 0 is the
      // answer to RUN_COMMAND.
      const std::uint32_t replyFields[2] = {static_cast<std::uint32_t>(m_reply.size()), 0};
      message = "i3-ipc" +
                std::string(reinterpret_cast<const char*>(replyFields), sizeof(replyFields)) +
                m_reply;
    }
    (void)::send(client, message.data(), message.size(), MSG_NOSIGNAL);
  }

  std::string m_path;
  int m_listener = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  // Guards m_answer, m_reply and m_commands, which the test's thread and the serving thread share.
  std::mutex m_mutex;
  Answer m_answer = Answer::Reply;
  std::string m_reply = R"([ { "success": true } ])";
  std::vector<std::string> m_commands;
};

class SwayIdleInhibitorTest : public ::testing::Test {
 protected:
  // Declared before m_path, whose initializer uses it.
  TempDir m_dir;
  std::string m_path = (m_dir / "sway-ipc.sock").string();
};

TEST_F(SwayIdleInhibitorTest, InhibitsTheProgramsWindowsAndReleasesThem) {
  FakeSway sway(m_path);
  {
    SwayIdleInhibitor idle(m_path, 4321);
    idle.Inhibit("a session");
    EXPECT_TRUE(idle.Held());
    idle.Inhibit("again");  // held already: not asked twice
    idle.Release();
    EXPECT_FALSE(idle.Held());
    idle.Release();
    idle.Inhibit("the next session");
  }  // destroyed while held: released
  // Read after the inhibitor is gone, so the list includes the release by its destructor. Four
  // entries for three Inhibit and two Release calls: the repeated ones sent nothing.
  EXPECT_EQ(sway.Commands(), (std::vector<std::string>{
                                 "i3-ipc type 0: [pid=4321] inhibit_idle open",
                                 "i3-ipc type 0: [pid=4321] inhibit_idle none",
                                 "i3-ipc type 0: [pid=4321] inhibit_idle open",
                                 "i3-ipc type 0: [pid=4321] inhibit_idle none",
                             }));
}

TEST_F(SwayIdleInhibitorTest, AnythingButSwaysYesHoldsNothing) {
  struct Case {
    const char* what;
    FakeSway::Answer answer;
    std::string reply;
  };
  // A header announcing 1,073,741,824 bytes with no body behind it.
  const std::uint32_t huge[2] = {1u << 30, 0};
  const Case cases[] = {
      {"refused: no window of the program", FakeSway::Answer::Reply,
       R"([ { "success": false, "parse_error": false, "error": "No matching node." } ])"},
      {"one of two refused", FakeSway::Answer::Reply, R"([{"success": true}, {"success": false}])"},
      {"no result", FakeSway::Answer::Reply, "[]"},
      {"not JSON", FakeSway::Answer::Reply, "success true"},
      {"no answer", FakeSway::Answer::Silence, ""},
      {"not sway's magic", FakeSway::Answer::Raw, "i4-ipc\x16\0\0\0\0\0\0\0[{\"success\": true}]"},
      {"cut short", FakeSway::Answer::Raw, "i3-ipc\x40"},
      {"an answer of a gigabyte", FakeSway::Answer::Raw,
       "i3-ipc" + std::string(reinterpret_cast<const char*>(huge), sizeof(huge))},
  };
  FakeSway sway(m_path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sway.Set(c.answer, c.reply);
    // The 300 ms limit is well below the 2 seconds for which the silent fake holds on, so the
    // client is the one to give up.
    SwayIdleInhibitor idle(m_path, 7, 300ms);
    idle.Inhibit("a session");
    EXPECT_FALSE(idle.Held());
    // One fake serves all the cases and its list keeps growing, so the count is compared with
    // itself around Release, not with a fixed number.
    const std::size_t asked = sway.Commands().size();
    idle.Release();  // nothing held: sway is not asked to undo anything
    EXPECT_EQ(sway.Commands().size(), asked);
  }
}

TEST_F(SwayIdleInhibitorTest, NoSwayIsNoError) {
  // No FakeSway is created in this test, so nothing is bound at m_path. The 200 characters exceed
  // the 108 bytes that sun_path has on Linux.
  for (const std::string& path :
       {std::string(), m_path /* nobody listens */, std::string(200, 'x') /* too long */}) {
    SwayIdleInhibitor idle(path, 7, 300ms);
    idle.Inhibit("a session");
    EXPECT_FALSE(idle.Held());
    idle.Release();
  }
}

}  // namespace
}  // namespace varnel::tests
