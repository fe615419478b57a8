// The text mxGetString hands a module, per platform (host_text_posix.cpp,
// host_text_windows.cpp). A char array holds UTF-8 code units; a module is
// given them as the real host of its platform gives text:
//   - POSIX: the code units themselves, as Octave gives them;
//   - Windows: the system's ANSI code page (GetACP), as the host's runtime
//     gives it; a character the code page lacks becomes its default
//     character ("?"). Units that are not valid UTF-8 are taken to be in
//     the code page already and pass unchanged (a test's way of handing a
//     module raw Windows-1252 bytes).
// The converted text is never longer than the units: each character takes
// at most as many bytes in an ANSI code page as in UTF-8.
#ifndef OROVELA_EXTENSIONS_HOST_HOST_TEXT_H_
#define OROVELA_EXTENSIONS_HOST_HOST_TEXT_H_

#include <string>
#include <string_view>

namespace orovela::mexhost {

// False when the units pass unchanged; otherwise true with the host's text
// in converted. May throw std::bad_alloc.
bool convertToHostText(std::string_view units, std::string& converted);

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_HOST_TEXT_H_
