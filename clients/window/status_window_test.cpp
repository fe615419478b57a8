#include "window/status_window.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool, ...) would clash with it.
#include <FL/Enumerations.H>
#include <FL/fl_draw.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/display.h"

// FLTK's connection to the X server (FL/x.H, which needs more of X).
extern Display* fl_display;

namespace remcalc {
namespace {

// Top-level windows of the display whose name is `name`.
Window findWindow(Display* display, Window root, const std::string& name) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* text = nullptr;
    if (XFetchName(display, children[i], &text) && text != nullptr) {
      if (name == text) found = children[i];
      XFree(text);
    }
    if (found == 0) found = findWindow(display, children[i], name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST(StatusWindow, BuiltInTextsAndReplacements) {
  StatusWindow window;
  EXPECT_EQ(window.caption(), "Calculo remoto...");
  EXPECT_EQ(window.label(), "Procesando en el servidor; por favor espere...");
  window.setCaption("C\xC3\xA1lculo");
  window.setLabel("Espere");
  EXPECT_EQ(window.caption(), "C\xC3\xA1lculo");
  EXPECT_EQ(window.label(), "Espere");
}

TEST(StatusWindow, ShowsAndPaintsOnARealDisplay) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (with-xvfb)";
  StatusWindow window;
  window.setCaption("Calculo de prueba");
  window.show();
  EXPECT_TRUE(window.painted());

  // Seen from another connection, as the user would see it.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window found = findWindow(display, DefaultRootWindow(display),
                            "Calculo de prueba");
  ASSERT_NE(found, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, found, &attributes));
  EXPECT_EQ(attributes.width, StatusWindow::kWidth);
  EXPECT_EQ(attributes.height, StatusWindow::kHeight);
  EXPECT_EQ(attributes.map_state, IsViewable);
  XCloseDisplay(display);
}

// A text property of `window` as its type's name and its bytes.
std::pair<std::string, std::string> property(Display* display, Window window,
                                             const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, window, XInternAtom(display, name, False), 0,
                     4096, False, AnyPropertyType, &type, &format, &count,
                     &after, &data);
  std::pair<std::string, std::string> result;
  if (type != None) {
    char* typeName = XGetAtomName(display, type);
    result.first = typeName;
    XFree(typeName);
  }
  if (data != nullptr) {
    result.second.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return result;
}

// The box around the dark pixels of `window` (the label's text on the
// light background).
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink inkOf(Display* display, Window window) {
  XImage* image = XGetImage(display, window, 0, 0, StatusWindow::kWidth,
                            StatusWindow::kHeight, AllPlanes, ZPixmap);
  Ink ink;
  if (image == nullptr) return ink;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const unsigned long green = (pixel >> 8) & 0xFF;
      if (green < 0x60) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x);
        ink.bottom = std::max(ink.bottom, y);
      }
    }
  }
  XDestroyImage(image);
  return ink;
}

// Texts as written, whole: an "@" is a character, not a symbol code, and
// the built-in label fits its box on one line with the installed fonts.
TEST(StatusWindow, LabelIsDrawnWholeInsideItsBox) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (with-xvfb)";
  const std::string texts[] = {StatusWindow::kLabel, "Perfil @2 de 5",
                               "@-> flecha @@ final@"};
  int n = 0;
  for (const std::string& text : texts) {
    const std::string caption = "Etiqueta " + std::to_string(++n);
    StatusWindow window;
    window.setCaption(caption);
    window.setLabel(text);
    window.show();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window found = findWindow(display, DefaultRootWindow(display), caption);
    ASSERT_NE(found, 0u) << caption;
    const Ink ink = inkOf(display, found);
    XCloseDisplay(display);

    // The text ends where its full width, at the size chosen, ends.
    fl_font(FL_HELVETICA, window.labelSize());
    const int width = static_cast<int>(fl_width(text.c_str()));
    EXPECT_LE(width, StatusWindow::kLabelWidth) << text;
    EXPECT_NEAR(ink.right, StatusWindow::kLabelX + width, 3) << text;
    EXPECT_GE(ink.left, StatusWindow::kLabelX) << text;
    EXPECT_GE(ink.top, StatusWindow::kLabelY) << text;
    EXPECT_LT(ink.bottom, StatusWindow::kLabelY + StatusWindow::kLabelHeight)
        << text;
  }
}

// FLTK names the window in UTF-8 (_NET_WM_NAME); WM_NAME, which window
// managers without UTF-8 support read, carries the same caption in
// Latin-1 or, beyond it, in compound text.
TEST(StatusWindow, CaptionInBothTitleProperties) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (with-xvfb)";
  const struct {
    const char* caption;
    const char* type;
    const char* wmName;
  } cases[] = {
      {"C\xC3\xA1lculo de prueba", "STRING", "C\xE1lculo de prueba"},
      {"Perfil 2 \xE2\x82\xAC Gy\xC5\x91r", "COMPOUND_TEXT", nullptr},
  };
  for (const auto& c : cases) {
    StatusWindow window;
    window.setCaption(c.caption);
    window.show();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window found = 0;
    // Found by the UTF-8 name, as a current window manager shows it.
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && found == 0; ++i) {
      if (property(display, children[i], "_NET_WM_NAME").second == c.caption)
        found = children[i];
    }
    if (children != nullptr) XFree(children);
    ASSERT_NE(found, 0u) << c.caption;
    const auto wmName = property(display, found, "WM_NAME");
    EXPECT_EQ(wmName.first, c.type) << c.caption;
    if (c.wmName != nullptr) {
      EXPECT_EQ(wmName.second, c.wmName);
    } else {
      // Compound text reads back to the caption through Xlib.
      XTextProperty text;
      char** list = nullptr;
      int items = 0;
      ASSERT_TRUE(XGetWMName(display, found, &text));
      ASSERT_EQ(Xutf8TextPropertyToTextList(display, &text, &list, &items),
                Success);
      ASSERT_EQ(items, 1);
      EXPECT_EQ(std::string(list[0]), c.caption);
      XFreeStringList(list);
      XFree(text.value);
    }
    XCloseDisplay(display);
  }
}

// Its own process (CMakeLists.txt): the display is gone for good after it.
TEST(LostDisplay, ShowFailsWithoutEndingTheProcess) {
  std::vector<std::string> problems;
  StatusWindow::reportProblemsTo(
      [&problems](const std::string& problem) { problems.push_back(problem); });
  {
    StatusWindow window;
    openDisplay();
    // The connection breaks under FLTK, as when the X server goes away:
    // FLTK takes it as fatal, which would end the process.
    ASSERT_EQ(shutdown(ConnectionNumber(fl_display), SHUT_RDWR), 0);
    EXPECT_THROW(window.show(), std::runtime_error);
  }  // destroyed without touching the lost display
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.back().find("X I/O error"), std::string::npos)
      << problems.back();
}

TEST(NoDisplay, ShowFailsWithoutEndingTheProcess) {
  for (const char* display : {static_cast<const char*>(nullptr), ":987654"}) {
    if (display == nullptr) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display, 1);
    }
    StatusWindow window;
    EXPECT_THROW(window.show(), std::runtime_error)
        << (display ? display : "unset");
    EXPECT_FALSE(window.painted());
  }
}

}  // namespace
}  // namespace remcalc
