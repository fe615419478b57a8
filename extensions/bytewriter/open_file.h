// Opening bytesink's file, per platform: open_file_posix.cpp and
// open_file_windows.cpp.
#ifndef OROVELA_EXTENSIONS_BYTEWRITER_OPEN_FILE_H_
#define OROVELA_EXTENSIONS_BYTEWRITER_OPEN_FILE_H_

#include <cstdio>

// Opens the named file for appending bytes (mode "ab": created if missing,
// existing content kept). The name is the host's text: on POSIX bytes, used
// as they are (UTF-8 from Octave and our embedded host); on Windows the
// system's ANSI code page, as the host's runtime hands text to a module. On
// failure returns null with errno set.
std::FILE* openForAppend(const char* name);

#endif  // OROVELA_EXTENSIONS_BYTEWRITER_OPEN_FILE_H_
