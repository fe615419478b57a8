// The Windows desktop is always there for a program of the user's session.

#include <FL/Fl.H>

#include "display.h"

// FLTK's Windows headers declare this for its own sources only.
void fl_open_display();

namespace rt::sys {

std::string openDisplay() {
  fl_open_display();
  return {};
}

void setLegacyTitle(Fl_Window&, const std::string&) {}

}  // namespace rt::sys
