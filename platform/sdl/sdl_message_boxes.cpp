#include "platform/sdl/sdl_message_boxes.h"

#include <SDL.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sdl/sdl_window_system.h"

namespace varnel::platform {

namespace {

// Texts written for the original platform break lines with CR LF or a lone
// CR; SDL's box breaks them at LF only.
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

Uint32 IconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Warning:
      return SDL_MESSAGEBOX_WARNING;
    // SDL has no question icon; information is the nearest.
    case MessageIcon::Information:
    case MessageIcon::Question:
      return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::None:
      break;
  }
  return 0;
}

// The box runs in a child process that sets its locale from the
// environment, so the environment is what has to say UTF-8. A locale the
// environment names but the system lacks leaves the child in "C" as well.
void MakeEnvironmentUtf8() {
  locale_t own = newlocale(LC_ALL_MASK, "", locale_t(0));
  const bool utf8 = own && std::strcmp(nl_langinfo_l(CODESET, own), "UTF-8") == 0;
  if (own) freelocale(own);
  if (!utf8) ::setenv("LC_ALL", "C.UTF-8", 1);
}

}  // namespace

SdlMessageBoxes::SdlMessageBoxes() {
  static std::once_flag once;
  std::call_once(once, MakeEnvironmentUtf8);
}

MessageResult SdlMessageBoxes::Show(const MessageBoxRequest& request) {
  const int ok = static_cast<int>(MessageResult::Ok);
  const int yes = static_cast<int>(MessageResult::Yes);
  const int no = static_cast<int>(MessageResult::No);
  const SDL_MessageBoxButtonData okButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ok, "OK"},
  };
  const SDL_MessageBoxButtonData yesNoButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, yes, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, no, "No"},
  };
  const bool yesNo = request.buttons == MessageButtons::YesNo;
  const std::string text = WithLineFeeds(request.text);

  SDL_MessageBoxData data{};
  data.flags = IconFlag(request.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = SdlWindowOf(request.owner);
  data.title = request.caption.c_str();
  data.message = text.c_str();
  data.numbuttons = yesNo ? 2 : 1;
  data.buttons = yesNo ? yesNoButtons : okButtons;

  int answer = -1;
  if (SDL_ShowMessageBox(&data, &answer) != 0) {
    // No display to show it on: the text is not lost, at least for whoever
    // started the program from a terminal.
    std::fprintf(stderr, "%s: %s\n", data.title, data.message);
    answer = -1;
  }
  // Closed without a button, or not shown at all: the box's escape answer.
  if (answer != ok && answer != yes && answer != no) answer = yesNo ? no : ok;
  return static_cast<MessageResult>(answer);
}

}  // namespace varnel::platform
