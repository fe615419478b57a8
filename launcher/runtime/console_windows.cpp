#include <windows.h>

#include "console.h"

namespace rt::sys {

// A console shows the bytes written to it in its output code page, which
// is the OEM one unless told otherwise.
void useUtf8Console() { ::SetConsoleOutputCP(CP_UTF8); }

}  // namespace rt::sys
