// Text conversions at the edge of the Windows API, which speaks UTF-16.
// Windows build only.
#ifndef OROVELA_CLIENTS_COMMON_WINDOWS_TEXT_H_
#define OROVELA_CLIENTS_COMMON_WINDOWS_TEXT_H_

#include <string>
#include <string_view>

namespace remcalc {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// UTF-8 to UTF-16; a byte that is not valid UTF-8 becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view text);

// The system's description of the error `code` (a GetLastError value),
// as UTF-8 on one line, with the code.
std::string systemMessage(unsigned long code);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_WINDOWS_TEXT_H_
