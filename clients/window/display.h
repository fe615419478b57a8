// The window system under the status window: what FLTK leaves to the
// program on each platform.
#ifndef OROVELA_CLIENTS_WINDOW_DISPLAY_H_
#define OROVELA_CLIENTS_WINDOW_DISPLAY_H_

#include <string>

class Fl_Window;

namespace remcalc {

// Opens the connection to the display once per process. Throws
// std::runtime_error, and leaves the process running, when there is none
// (on X11: DISPLAY unset or the server unreachable; FLTK's own opening
// would end the process).
void openDisplay();

// True once openDisplay has succeeded.
bool displayIsOpen();

// Gives the shown `window` the title `caption` (UTF-8) in the window
// system's older title property too, where FLTK writes it in another
// encoding: on X11, WM_NAME in Latin-1 or compound text (FLTK sets the
// UTF-8 _NET_WM_NAME itself). Nothing on Windows, whose titles FLTK sets
// in UTF-16.
void setLegacyTitle(Fl_Window& window, const std::string& caption);

// Returns once the display has handled every drawing request made so far.
void syncDisplay();

// How many of the display's pixels make one pixel at 96 dots per inch, so
// that the window keeps its size in inches: on Windows the system's DPI
// over 96 (the program declares itself DPI-aware in its manifest, so
// Windows does not stretch it); 1 on X11, whose servers seldom know their
// screen's size.
// REQUIRES: openDisplay has succeeded.
double displayScale();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_WINDOW_DISPLAY_H_
