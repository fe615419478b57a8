// Connecting FLTK to the platform's display.

#ifndef OROVELA_LAUNCHER_RUNTIME_DISPLAY_H_
#define OROVELA_LAUNCHER_RUNTIME_DISPLAY_H_

#include <string>

class Fl_Window;

namespace rt::sys {

// Opens the display FLTK draws on. Empty on success; otherwise the message
// of the run-time error that says why there is none.
std::string openDisplay();

// Gives the shown `window` its title `title` (UTF-8) in the window
// system's older title property too, where FLTK writes it in another
// encoding: on X11, WM_NAME in Latin-1, or in compound text beyond Latin-1
// (FLTK puts the UTF-8 bytes there typed as Latin-1, and writes
// _NET_WM_NAME right itself). Call it after every change of the title of a
// shown window and after showing it. Nothing on Windows, whose titles FLTK
// sets in UTF-16.
void setLegacyTitle(Fl_Window& window, const std::string& title);

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_DISPLAY_H_
