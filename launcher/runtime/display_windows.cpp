// The Windows desktop is always there for a program of the user's session.

#include <FL/Fl.H>
#include <FL/x.H>

#include "display.h"

namespace rt::sys {

std::string openDisplay() {
  fl_open_display();
  return {};
}

}  // namespace rt::sys
