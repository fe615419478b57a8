/*
 * Ignores its parameters and cuts the arguments from the wide command line; a null line counts as
 * empty.
 */
#include "common/command_line.h"

#include <windows.h>

#include "common/windows_args.h"
#include "common/windows_text.h"

namespace remcalc {

std::string programArguments(int, char**) {
  const wchar_t* line = GetCommandLineW();
  return utf8FromWide(textAfterProgramName(line ? line : L""));
}

}  // namespace remcalc
