#include "window/display.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <stdexcept>

namespace remcalc {
namespace {

// `text` (UTF-8) in Latin-1 when every character has a Latin-1 form.
bool toLatin1(const std::string& text, std::string& latin1) {
  latin1.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      latin1 += static_cast<char>(c);
      ++i;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      latin1 += static_cast<char>(((c & 0x03) << 6) |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// A broken connection to the X server is fatal to FLTK, which sets this
// handler only when it opens the display itself: Xlib's own would end the
// process at once. The failure goes where FLTK's fatal failures go
// (StatusWindow::reportProblemsTo).
int connectionLost(Display*) {
  Fl::fatal("X I/O error");
  return 0;  // not reached unless Fl::fatal returns; Xlib then exits
}

}  // namespace

void openDisplay() {
  if (fl_display != nullptr) return;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    throw std::runtime_error("no display: DISPLAY is not set");
  }
  XSetIOErrorHandler(connectionLost);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    throw std::runtime_error(std::string("cannot open display ") + name);
  }
  fl_open_display(display);
}

bool displayIsOpen() { return fl_display != nullptr; }

void setLegacyTitle(Fl_Window& window, const std::string& caption) {
  const Window xid = fl_xid(&window);
  if (fl_display == nullptr || xid == 0) return;
  std::string latin1;
  if (toLatin1(caption, latin1)) {
    XChangeProperty(fl_display, xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    return;
  }
  // Beyond Latin-1: compound text, where the locale's converters can
  // express it; otherwise FLTK's value stays.
  char* list[] = {const_cast<char*>(caption.c_str())};
  XTextProperty property;
  if (Xutf8TextListToTextProperty(fl_display, list, 1, XCompoundTextStyle,
                                  &property) == Success) {
    XSetWMName(fl_display, xid, &property);
    XFree(property.value);
  }
}

void syncDisplay() {
  if (fl_display != nullptr) XSync(fl_display, False);
}

double displayScale() { return 1.0; }

}  // namespace remcalc
