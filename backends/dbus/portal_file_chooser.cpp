/*
 * Shows the desktop portal's open-file dialog and waits for its answer without freezing the
 * program's windows. ChooseFileToOpen subscribes to the signals it will need, sends the call, and
 * then polls the connection, giving the host a turn in each round. The portal answers in two
 * steps: a reply that names a request object, and later a Response signal from that object with
 * the chosen URIs. OpenRequest tracks that object so that an abandoned dialog is taken down, and
 * PathOfFileUri turns the chosen URI into a local path.
 */
#include "backends/dbus/portal_file_chooser.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "backends/dbus/dbus_message.h"
#include "backends/dbus/session_bus.h"

namespace varnel::dbus {

using platform::FileChooserError;
using platform::FileChooserUnavailable;

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// For the calls to the bus itself and the closing of a request: both are
// answered at once.
constexpr int kCallTimeoutMs = 1500;
// The portal's answers.
constexpr dbus_uint32_t kChosen = 0;

// Where the portal puts the request of `token` for the connection of
// `uniqueName` (":1.42" -> ".../request/1_42/TOKEN").
std::string RequestPath(const std::string& uniqueName, const std::string& token) {
  std::string sender = uniqueName.substr(uniqueName.starts_with(':') ? 1 : 0);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// The path narrows the rule to the answer of this one request.
std::string ResponseRule(const std::string& request) {
  return std::string("type='signal',sender='") + kPortal + "',interface='" + kRequest +
         "',member='Response',path='" + request + "'";
}

// arg0 is the name whose owner changed, so only the portal's own coming and going is heard, not
// that of every client on the bus.
std::string PortalOwnerRule() {
  return std::string("type='signal',sender='") + DBUS_SERVICE_DBUS + "',interface='" +
         DBUS_INTERFACE_DBUS + "',member='NameOwnerChanged',arg0='" + kPortal + "'";
}

// Waits for the bus to answer, so the rule is in force once this returns true.
bool Subscribe(DBusConnection* connection, const std::string& rule) {
  Message call = NewCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
  if (!call) return false;
  MessageWriter arguments(call.get());
  arguments.String(rule);
  return arguments.Ok() && Send(connection, call, kCallTimeoutMs) != nullptr;
}

// Writes one filter as (sa(us)): its name, then a list of pattern kinds and patterns.
void AppendFilter(MessageWriter& arguments, const platform::FileFilter& filter) {
  arguments.Open(DBUS_TYPE_STRUCT, nullptr).String(filter.name).Open(DBUS_TYPE_ARRAY, "(us)");
  for (const std::string& pattern : filter.patterns) {
    // 0: a glob. The portal's dialogs match globs with case, as GTK does.
    arguments.Open(DBUS_TYPE_STRUCT, nullptr)
        .Uint32(0)
        .String(platform::CaseBlindPattern(pattern))
        .Close();
  }
  // The first Close ends the pattern list, the second the filter's struct.
  arguments.Close().Close();
}

// The call's arguments are the parent window, the title and a dictionary of options. Null if
// memory runs out on the way, so a half-written message is never sent.
Message OpenFileCall(const platform::FileChooserRequest& request, const std::string& parent,
                     const std::string& token) {
  Message call = NewCall(kPortal, kPortalPath, kFileChooser, "OpenFile");
  if (!call) return nullptr;
  MessageWriter arguments(call.get());
  arguments.String(parent).String(request.title).Open(DBUS_TYPE_ARRAY, "{sv}");
  // The token decides the request's path, which is how the caller can subscribe to it before the
  // portal has replied.
  arguments.Option("handle_token", "s").String(token).EndOption();
  arguments.Option("modal", "b").Bool(true).EndOption();
  const std::vector<platform::FileFilter> filters = platform::FileFilters(request.filter);
  if (!filters.empty()) {
    arguments.Option("filters", "a(sa(us))").Open(DBUS_TYPE_ARRAY, "(sa(us))");
    for (const platform::FileFilter& filter : filters) AppendFilter(arguments, filter);
    arguments.Close().EndOption();
    // The preselected filter is written out in full again, because the portal identifies it by its
    // contents and not by an index.
    arguments.Option("current_filter", "(sa(us))");
    AppendFilter(arguments, filters.front());
    arguments.EndOption();
  }
  if (!request.initialFolder.empty()) {
    // A file name's bytes, ended by a NUL.
    std::string folder = request.initialFolder.string();
    folder.push_back('\0');
    arguments.Option("current_folder", "ay").Bytes(folder).EndOption();
  }
  arguments.Close();
  // Ok also fails if a container was left open. The move is needed because a Message cannot be
  // copied.
  return arguments.Ok() ? std::move(call) : nullptr;
}

// The portal's answer: its code and the URIs of the files chosen.
struct Response {
  // Starts as "ended otherwise", so a signal that cannot be read counts as no choice.
  dbus_uint32_t code = 2;
  std::vector<std::string> uris;
};

// Walks the signal's arguments, a code and a dictionary of variants, checking types along the way,
// since libdbus must not be asked to read a value as another type. Whatever does not fit is
// skipped, and what was read before it is kept.
Response ResponseOf(DBusMessage* signal) {
  Response response;
  DBusMessageIter arguments;
  if (!dbus_message_iter_init(signal, &arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_UINT32) {
    return response;
  }
  dbus_message_iter_get_basic(&arguments, &response.code);
  if (!dbus_message_iter_next(&arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY) {
    return response;
  }
  DBusMessageIter results;
  dbus_message_iter_recurse(&arguments, &results);
  for (; dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&results)) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&results, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    // The step to the next element moves from the entry's key to its value, a variant that is then
    // entered to reach the array.
    if (std::string_view(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
    DBusMessageIter value;
    dbus_message_iter_recurse(&entry, &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY) continue;
    DBusMessageIter uris;
    dbus_message_iter_recurse(&value, &uris);
    for (; dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&uris)) {
      const char* uri = nullptr;
      dbus_message_iter_get_basic(&uris, &uri);
      // Copied out, because `uri` points into the message.
      response.uris.emplace_back(uri);
    }
  }
  return response;
}

// Whether the signal says that the portal has left the bus.
bool PortalLeft(DBusMessage* signal) {
  // The signal carries the name, its old owner and its new one. A new owner means the portal was
  // replaced or started, not that it left.
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  Error error;
  return dbus_message_get_args(signal, error.Get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                               &before, DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
         std::string_view(name) == kPortal && *after == '\0';
}

// A request the portal may still be showing a dialog for: closed (its
// dialog taken down) on every way out but its answer.
class OpenRequest {
 public:
  OpenRequest(DBusConnection* connection, std::string path)
      : m_connection(connection), m_path(std::move(path)) {}
  // Also runs while an exception unwinds. It waits for the portal's answer, at most
  // kCallTimeoutMs.
  ~OpenRequest() {
    if (m_open)
      Send(m_connection, NewCall(kPortal, m_path.c_str(), kRequest, "Close"), kCallTimeoutMs);
  }
  OpenRequest(const OpenRequest&) = delete;
  OpenRequest& operator=(const OpenRequest&) = delete;

  const std::string& Path() const { return m_path; }
  // An older portal puts the request elsewhere than asked.
  void MovedTo(std::string path) { m_path = std::move(path); }
  // Answered, or never made: nothing to close.
  void Ended() { m_open = false; }

 private:
  DBusConnection* m_connection;
  std::string m_path;
  // True from the start: the call has already been sent when this object is made.
  bool m_open = true;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::filesystem::path> PathOfFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  constexpr std::string_view kLocalHost = "localhost";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  if (uri.starts_with(kLocalHost)) uri.remove_prefix(kLocalHost.size());
  if (!uri.starts_with('/')) return std::nullopt;  // another host's file
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '?' || uri[i] == '#')
      return std::nullopt;  // a query or fragment, not a file's name
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both digits must lie within the URI: in "/a%4" the percent sign is at 2 and the size is 4,
    // so 2 + 2 fails the test and the URI is refused.
    const int high = i + 2 < uri.size() ? HexDigit(uri[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(uri[i + 2]) : -1;
    // "%C3" gives 12 * 16 + 3 = 195, one byte of a UTF-8 name. "%2F" gives 47, a slash, which
    // would split a name in two, and "%00" would cut it short; both are refused. If a digit was
    // bad, this value is meaningless and the test of `low` rejects it.
    const char decoded = static_cast<char>(high * 16 + low);
    if (low < 0 || decoded == '\0' || decoded == '/') return std::nullopt;
    path += decoded;
    // Skips the two digits; the loop itself steps past the percent sign.
    i += 2;
  }
  return std::filesystem::path(path);
}

PortalFileChooser::PortalFileChooser(platform::OutsideDialogHost host, int pollMs,
                                     int answerTimeoutMs)
    : m_host(std::move(host)), m_pollMs(pollMs), m_answerTimeoutMs(answerTimeoutMs) {}

// Gives the chosen path, or nothing if the user cancelled or the program is ending.
// FileChooserUnavailable means the portal could not serve the request, FileChooserError that the
// chosen file is not a local one.
std::optional<std::filesystem::path> PortalFileChooser::ChooseFileToOpen(
    const platform::FileChooserRequest& request) {
  const std::unique_ptr<SessionBus> bus = SessionBus::Open(kCallTimeoutMs);
  if (!bus) throw FileChooserUnavailable("There is no session bus to reach the desktop portal on.");
  DBusConnection* connection = bus->Get();
  // The counter gives each request of this chooser its own token, so a late signal for an earlier
  // dialog has a different path.
  const std::string token = "varnel" + std::to_string(++m_requests);
  // Subscribed before the call: the portal may answer before this side has
  // read its reply to the call.
  const std::string predicted = RequestPath(bus->UniqueName(), token);
  if (!Subscribe(connection, ResponseRule(predicted)) ||
      !Subscribe(connection, PortalOwnerRule())) {
    throw FileChooserUnavailable("The session bus took no subscription.");
  }
  const std::string parent = m_host.parentWindow ? m_host.parentWindow() : std::string();
  const Message call = OpenFileCall(request, parent, token);
  dbus_uint32_t serial = 0;
  // Sent without waiting for the reply, unlike the calls through Send: a blocking wait would stop
  // the program's windows. The serial is what identifies the reply later.
  if (!call || !dbus_connection_send(connection, call.get(), &serial)) {
    throw FileChooserUnavailable("The desktop portal could not be asked.");
  }
  dbus_connection_flush(connection);

  // Made after `bus`, so it is destroyed first and can still send its Close over the open
  // connection.
  OpenRequest open(connection, predicted);
  // Whether the portal has accepted the call. Only that is limited in time; the user may then
  // leave the dialog open for as long as they like.
  bool taken = false;
  const auto asked = std::chrono::steady_clock::now();
  for (;;) {
    // Waits at most m_pollMs for traffic. A lost connection is acted on only after the queue below
    // is emptied, so an answer that arrived just before the loss still counts.
    const bool connected = dbus_connection_read_write(connection, m_pollMs);
    while (const Message message{dbus_connection_pop_message(connection)}) {
      DBusMessage* m = message.get();
      const int type = dbus_message_get_type(m);
      // Signals carry the reply serial 0, which no sent message has, so they never match.
      const bool toCall = dbus_message_get_reply_serial(m) == serial;
      if (type == DBUS_MESSAGE_TYPE_ERROR && toCall) {
        // The call was refused, so there is no request to close.
        open.Ended();
        Error error;
        dbus_set_error_from_message(error.Get(), m);
        throw FileChooserUnavailable("The desktop portal has no file chooser: " + error.Text());
      }
      if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && toCall) {
        taken = true;
        const char* path = nullptr;
        Error error;
        if (dbus_message_get_args(m, error.Get(), DBUS_TYPE_OBJECT_PATH, &path,
                                  DBUS_TYPE_INVALID) &&
            open.Path() != path) {
          // From here on, answers are matched against the new path, and Close would go there too.
          open.MovedTo(path);
          Subscribe(connection, ResponseRule(path));
        }
      } else if (dbus_message_is_signal(m, kRequest, "Response") &&
                 dbus_message_has_path(m, open.Path().c_str())) {
        // Marked before the answer is examined, so that neither a return nor an exception below
        // closes a request that is already over.
        open.Ended();
        const Response response = ResponseOf(m);
        // 1: cancelled; 2: ended otherwise, which is how GTK's portal
        // reports its dialog closed by the window manager. Neither is a
        // reason to show another dialog.
        if (response.code != kChosen || response.uris.empty()) return std::nullopt;
        // Only the first file counts; the call did not ask for several.
        const std::optional<std::filesystem::path> chosen = PathOfFileUri(response.uris.front());
        if (!chosen) {
          throw FileChooserError("The chosen file is not on this computer: " +
                                 response.uris.front());
        }
        return platform::WithDefaultExtension(*chosen, request);
      } else if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
                 PortalLeft(m)) {
        open.Ended();
        throw FileChooserUnavailable("The desktop portal went away.");
      } else if (dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        // libdbus puts this signal in the queue itself when the connection drops, so no Close
        // could be delivered any more.
        open.Ended();
        throw FileChooserUnavailable("The session bus went away.");
      }
    }
    if (!connected) {
      open.Ended();
      throw FileChooserUnavailable("The session bus went away.");
    }
    // Reached once the queue is empty, so at the latest about every m_pollMs while nothing
    // arrives.
    if (m_host.whileWaiting) m_host.whileWaiting();
    if (m_host.quitting && m_host.quitting()) return std::nullopt;  // `open` closes it
    // `open` is still marked open here, so a Close follows in case the portal takes the request
    // after all.
    if (!taken &&
        std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(m_answerTimeoutMs)) {
      throw FileChooserUnavailable("The desktop portal did not take the request.");
    }
  }
}

}  // namespace varnel::dbus
