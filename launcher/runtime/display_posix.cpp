// The X display named by DISPLAY.

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display.h"
#include "mat_check.h"

namespace rt::sys {

std::string openDisplay() {
  // A null name makes Xlib read DISPLAY, which is why the message quotes that variable.
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    const char* name = std::getenv("DISPLAY");
    return std::string("Cannot open display \"") + (name ? name : "") +
           "\": this program needs a graphical display.";
  }
  // Hands FLTK this connection, so that fl_display is the one opened here.
  fl_open_display(d);
  return {};
}

void setLegacyTitle(Fl_Window& window, const std::string& title) {
  const Window xid = fl_xid(&window);
  // The window has an X id only once it is shown; before that there is nothing to set the property
  // on.
  if (!fl_display || !xid) return;
  std::vector<std::uint16_t> units;
  if (!detail::utf8ToUtf16(title, units)) return;  // FLTK's bytes stay
  std::string latin1;
  for (std::uint16_t u : units) {
    // Stopping early leaves latin1 shorter than units, which the size comparison below takes as
    // "not Latin-1". Units up to 0xFF equal their Latin-1 byte.
    if (u > 0xFF) break;
    latin1 += static_cast<char>(u);
  }
  if (latin1.size() == units.size()) {
    XChangeProperty(fl_display, xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    return;
  }
  // Compound text, where Xlib's converters can express the title.
  char* list[] = {const_cast<char*>(title.c_str())};
  XTextProperty property;
  if (Xutf8TextListToTextProperty(fl_display, list, 1, XCompoundTextStyle,
                                  &property) == Success) {
    XSetWMName(fl_display, xid, &property);
    // Xlib allocated the value, and XSetWMName has already copied it into the request.
    XFree(property.value);
  }
}

}  // namespace rt::sys
