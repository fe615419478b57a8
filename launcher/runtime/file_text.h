// The code page of the host's text files, as the runtime's text functions
// (fgetl, fprintf) read and write them.
//
// Text inside the runtime is UTF-8. On Windows the host writes its text
// files (TEMPORAL) in the ANSI code page, and the start-up script is read by
// the command interpreter in it too: a line read is decoded from that code
// page, and text written is encoded into it. On POSIX the bytes pass
// unchanged both ways.

#ifndef OROVELA_LAUNCHER_RUNTIME_FILE_TEXT_H_
#define OROVELA_LAUNCHER_RUNTIME_FILE_TEXT_H_

#include <string>
#include <string_view>

namespace rt::sys {

// The bytes of a text file's line as runtime text.
std::string textFromFile(std::string_view bytes);

// Runtime text as the bytes of a text file. A character the code page
// lacks is written as the code page's default character ('?'). Bytes that
// textFromFile decoded come back as they were.
std::string textForFile(std::string_view text);

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_FILE_TEXT_H_
