#include "window/display.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace remcalc {
namespace {

bool opened = false;

}  // namespace

// The desktop is always there for a program that runs in a user's session.
void openDisplay() {
  fl_open_display();
  opened = true;
}

bool displayIsOpen() { return opened; }

void setLegacyTitle(Fl_Window&, const std::string&) {}

void syncDisplay() { GdiFlush(); }

}  // namespace remcalc
