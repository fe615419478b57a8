// The X display named by DISPLAY.

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdlib>

#include "display.h"

namespace rt::sys {

std::string openDisplay() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    const char* name = std::getenv("DISPLAY");
    return std::string("Cannot open display \"") + (name ? name : "") +
           "\": this program needs a graphical display.";
  }
  fl_open_display(d);
  return {};
}

}  // namespace rt::sys
