// Connecting FLTK to the platform's display.

#ifndef OROVELA_LAUNCHER_RUNTIME_DISPLAY_H_
#define OROVELA_LAUNCHER_RUNTIME_DISPLAY_H_

#include <string>

namespace rt::sys {

// Opens the display FLTK draws on. Empty on success; otherwise the message
// of the run-time error that says why there is none.
std::string openDisplay();

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_DISPLAY_H_
