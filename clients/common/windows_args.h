// How Windows finds the program name at the start of a command line.
#ifndef OROVELA_CLIENTS_COMMON_WINDOWS_ARGS_H_
#define OROVELA_CLIENTS_COMMON_WINDOWS_ARGS_H_

#include <string_view>

namespace remcalc {

// The rest of `commandLine` after the program name and the blanks (spaces,
// tabs) that follow it. The program name is read as the C runtime reads
// argv[0]: it ends at the first blank outside double quotes, each quote
// opening or closing a quoted part, with no escapes.
template <typename Char>
std::basic_string_view<Char> textAfterProgramName(
    std::basic_string_view<Char> commandLine) {
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  bool quoted = false;
  for (; i < n; ++i) {
    const Char c = commandLine[i];
    if (c == Char('"')) {
      quoted = !quoted;
    } else if (!quoted && (c == Char(' ') || c == Char('\t'))) {
      break;
    }
  }
  while (i < n && (commandLine[i] == Char(' ') || commandLine[i] == Char('\t')))
    ++i;
  return commandLine.substr(i);
}

inline std::wstring_view textAfterProgramName(const wchar_t* commandLine) {
  return textAfterProgramName(std::wstring_view(commandLine));
}

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_WINDOWS_ARGS_H_
