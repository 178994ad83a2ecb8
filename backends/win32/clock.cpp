#include "backends/win32/clock.h"

#include <windows.h>

#include "backends/win32/wide_text.h"
#include "platform/date_time.h"

namespace varnel::win32 {

namespace {

// The letters of a picture's fields: day, month, year, era.
bool FieldLetter(wchar_t c) { return c == L'd' || c == L'M' || c == L'y' || c == L'g'; }

}  // namespace

std::string DateSeparatorFromPicture(std::wstring_view picture) {
  bool afterFirst = false;
  std::wstring separator;
  for (std::size_t i = 0; i < picture.size();) {
    const wchar_t c = picture[i];
    if (FieldLetter(c)) {
      if (afterFirst) return separator.empty() ? "." : Narrow(separator);
      afterFirst = true;
      while (i < picture.size() && picture[i] == c) ++i;
      continue;
    }
    if (c == L'\'' && i + 1 < picture.size() && picture[i + 1] == L'\'') {
      if (afterFirst) separator += L'\'';  // '' is a quote
      i += 2;
      continue;
    }
    if (c == L'\'') {
      // Quoted text, '' inside it standing for a quote; an unclosed quote
      // runs to the end.
      ++i;
      for (; i < picture.size(); ++i) {
        if (picture[i] == L'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
            if (afterFirst) separator += L'\'';
            ++i;
            continue;
          }
          break;
        }
        if (afterFirst) separator += picture[i];
      }
      ++i;
      continue;
    }
    if (afterFirst) separator += c;
    ++i;
  }
  return ".";
}

}  // namespace varnel::win32

namespace varnel::platform {

double NowDateTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  LocalDateTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day = now.wDay;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond > 59 ? 59 : now.wSecond;
  t.millisecond = now.wMilliseconds;
  return EncodeDateTime(t);
}

std::string SystemDateSeparator() {
  // The user's own short date format, as Control Panel sets it (not a
  // process locale: Windows keeps the user's choice for every program).
  wchar_t picture[128] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, picture,
                        static_cast<int>(std::size(picture))) <= 0) {
    return ".";
  }
  return win32::DateSeparatorFromPicture(picture);
}

}  // namespace varnel::platform
