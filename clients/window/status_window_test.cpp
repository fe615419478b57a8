#include "window/status_window.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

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
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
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
