#pragma once
// The user's short date format as Windows keeps it ("dd.MM.yyyy",
// "M/d/yyyy", "d. M. yyyy", "yyyy'年'M'月'd'日'").

#include <string>
#include <string_view>

namespace varnel::win32 {

// The separator of a Windows date picture, by the rule DateSeparatorFromFormat
// applies to a strftime format: the text between its first field and the
// second (quoted text taken as written, '' as a quote); "." when there is no
// second field or nothing stands between them. UTF-8.
std::string DateSeparatorFromPicture(std::wstring_view picture);

}  // namespace varnel::win32
