// UTF-8 <-> UTF-16 for the Windows files of the runtime's platform seams.
// Not part of any interface: only *_windows.cpp files include it.

#ifndef OROVELA_LAUNCHER_RUNTIME_WIDE_WINDOWS_H_
#define OROVELA_LAUNCHER_RUNTIME_WIDE_WINDOWS_H_

#include <string>
#include <string_view>

namespace rt::sys {

// The runtime's bytes as UTF-16: valid UTF-8 is decoded; any other byte is
// the character of the system's ANSI code page, as the host wrote it.
std::wstring widen(std::string_view bytes);

// UTF-16 from the system as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string narrow(std::wstring_view wide);

// The system's message for a Win32 error code, without its line end.
std::string systemMessage(unsigned long code);

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_WIDE_WINDOWS_H_
