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

double displayScale() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 1.0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi >= 96 ? dpi / 96.0 : 1.0;
}

}  // namespace remcalc
