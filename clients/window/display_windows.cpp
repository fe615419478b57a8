#include "window/display.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <windows.h>

namespace remcalc {
namespace {

bool opened = false;

}  // namespace

// The desktop is always there for a program that runs in a user's
// session; FLTK connects to it when the window is first shown.
void openDisplay() { opened = true; }

bool displayIsOpen() { return opened; }

void setLegacyTitle(Fl_Window&, const std::string&) {}

void syncDisplay() { GdiFlush(); }

}  // namespace remcalc
