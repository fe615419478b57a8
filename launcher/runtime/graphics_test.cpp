// Graphics objects on a real X display (run under Xvfb at 96 dpi): their
// properties, measured texts, and real key, mouse and close events.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime.h"

// Last: Xlib's macros (None, Status, ...) clash with names in gtest.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace rt {
namespace {

std::vector<double> reals(const Value& v) { return v.reals(); }

// Element by element, to rounding.
void expectNear(const Value& got, const std::vector<double>& want) {
  ASSERT_EQ(got.numel(), want.size()) << describe(got);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got.at(i), want[i], 1e-9) << describe(got);
  }
}

// The tests run on a 1280 x 1024 screen at 96 dpi: 1 point = 4/3 pixels.
TEST(Root, ScreenSizeFollowsTheRootsUnits) {
  EXPECT_EQ(reals(get(0, "ScreenSize")), (std::vector<double>{1, 1, 1280, 1024}));
  set(0, "units", Value("Points"));
  EXPECT_EQ(get(0, "Units"), Value("points"));
  EXPECT_EQ(reals(get(0, "screensize")), (std::vector<double>{0, 0, 960, 768}));
  set(0, "Units", Value("pixels"));
  EXPECT_EQ(get(0, "FactoryUIControlFontSize"), Value(8.0));
  EXPECT_EQ(get(0, "FactoryUIControlFontName"), Value("Helvetica"));
}

TEST(Properties, NamesInAnyCaseDefaultsAndErrors) {
  double f = figure({{"numbertitle", "off"}, {"NAME", "name"},
                     {"units", "pixels"}, {"visible", "off"}});
  set(f, "position", Value::row({-200, -200, 100, 100}));
  EXPECT_EQ(get(f, "Name"), Value("name"));
  EXPECT_EQ(get(f, "VISIBLE"), Value("off"));
  EXPECT_EQ(reals(get(f, "Position")), (std::vector<double>{-200, -200, 100, 100}));
  EXPECT_EQ(get(f, "type"), Value("figure"));
  EXPECT_EQ(f, std::floor(f));  // an integer handle
  double b = uicontrol(f, {{"String", "Disco"}});
  EXPECT_EQ(get(b, "Style"), Value("pushbutton"));
  EXPECT_EQ(get(b, "Parent"), Value(f));
  EXPECT_EQ(get(b, "FontUnits"), Value("points"));
  EXPECT_NE(b, std::floor(b));
  struct Bad {
    double h;
    const char* prop;
    Value value;
  } bad[] = {
      {f, "NoSuchProperty", Value(1.0)},
      {f, "Visible", Value("maybe")},
      {f, "Units", Value("furlongs")},
      {f, "Position", Value::row({1, 2})},
      {b, "Extent", Value::row({0, 0, 1, 1})},  // read-only
      {b, "Style", Value("slider")},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.prop);
    EXPECT_THROW(set(c.h, c.prop, c.value), RuntimeError);
  }
  EXPECT_THROW(get(f, "Bogus"), RuntimeError);
  deleteObject(f);
  EXPECT_FALSE(isHandle(f));
  EXPECT_FALSE(isHandle(b));
  EXPECT_THROW(get(f, "Name"), RuntimeError);
  EXPECT_THROW(uicontrol(12345.5), RuntimeError);
}

TEST(Properties, ChangingUnitsKeepsTheGeometry) {
  double f = figure({{"Visible", "off"}, {"Units", "points"},
                     {"Position", Value::row({150, 300, 300, 75})}});
  set(f, "Units", Value("pixels"));
  EXPECT_EQ(reals(get(f, "Position")), (std::vector<double>{200, 400, 400, 100}));
  double b = uicontrol(f, {{"Units", "points"},
                           {"Position", Value::row({30, 15, 75, 30})}});
  set(b, "Units", Value("normalized"));
  expectNear(get(b, "Position"), {0.1, 0.2, 0.25, 0.4});
  // Normalized objects follow their figure.
  set(f, "Position", Value::row({200, 400, 800, 200}));
  set(b, "Units", Value("pixels"));
  expectNear(get(b, "Position"), {80, 40, 200, 80});
  // Font sizes read in their FontUnits.
  set(b, "FontSize", Value(12.0));
  set(b, "FontUnits", Value("pixels"));
  EXPECT_DOUBLE_EQ(get(b, "FontSize").scalar(), 16.0);
  deleteObject(f);
}

// Extent of a label in a new pushbutton.
std::vector<double> extentOf(double f, const char* label, const Props& extra = {}) {
  Props p = {{"String", label}, {"FontUnits", "points"}};
  p.insert(p.end(), extra.begin(), extra.end());
  double b = uicontrol(f, p);
  std::vector<double> e = reals(get(b, "Extent"));
  deleteObject(b);
  return e;
}

TEST(Extent, MeasuredFromTheRealFontInTheControlsUnits) {
  double f = figure({{"Visible", "off"}});
  std::vector<double> disco = extentOf(f, "Disco");
  ASSERT_EQ(disco.size(), 4u);
  EXPECT_EQ(disco[0], 0);
  EXPECT_EQ(disco[1], 0);
  // 8 points = 11 pixels here; five letters of a proportional font.
  EXPECT_GT(disco[2], 15);
  EXPECT_LT(disco[2], 50);
  EXPECT_GE(disco[3], 10);
  EXPECT_LT(disco[3], 22);
  std::vector<double> longer = extentOf(f, "Disco duro del equipo");
  EXPECT_GT(longer[2], 3 * disco[2]);
  EXPECT_EQ(longer[3], disco[3]);
  EXPECT_GT(extentOf(f, "Disco", {{"FontWeight", "bold"}})[2], disco[2]);
  EXPECT_GT(extentOf(f, "Disco", {{"FontSize", 16.0}})[2], 1.7 * disco[2]);
  std::vector<double> pt = extentOf(f, "Disco", {{"Units", "points"}});
  EXPECT_DOUBLE_EQ(pt[2], disco[2] * 0.75);
  EXPECT_DOUBLE_EQ(pt[3], disco[3] * 0.75);
  EXPECT_EQ(extentOf(f, " ")[3], disco[3]);
  std::vector<double> two = reals(get(
      uicontrol(f, {{"String", Value::cellColumn({Value("a"), Value("b")})}}),
      "Extent"));
  EXPECT_EQ(two[3], 2 * disco[3]);
  deleteObject(f);
}

const char kQuestion[] =
    "Indique de dónde desea acceder la ayuda en línea. Si elige la opción "
    "\"Disco\" deberá disponer de 10 MB de espacio adicional en su disco duro; "
    "si elige CDROM deberá tener el CD de Orovela en su lectora para poder "
    "utilizar la ayuda y si elige Internet deberá estar conectado a la red "
    "para acceder a la ayuda en línea.";

std::string joinWords(const Value& lines) {
  std::string all;
  for (const Value& l : lines.cells()) all += (all.empty() ? "" : " ") + l.text();
  return all;
}

TEST(Textwrap, LinesFitTheControlAndKeepEveryWord) {
  double f = figure({{"Visible", "off"}});
  double m = uicontrol(f, {{"Style", "text"}, {"Units", "points"},
                           {"Position", Value::row({43, 34, 140, 10})},
                           {"FontWeight", "bold"}});
  Wrapped w = textwrap(m, Value(kQuestion), 75);
  ASSERT_TRUE(w.lines.isCell());
  EXPECT_GT(w.lines.numel(), 4u);
  EXPECT_EQ(joinWords(w.lines), kQuestion);
  double widest = 0;
  double lineHeight = 0;
  for (const Value& l : w.lines.cells()) {
    set(m, "String", l);
    std::vector<double> e = reals(get(m, "Extent"));
    EXPECT_LE(e[2], 140) << l.text();
    widest = std::max(widest, e[2]);
    lineHeight = e[3];
  }
  EXPECT_EQ(w.position[0], 43);
  EXPECT_EQ(w.position[1], 34);
  EXPECT_DOUBLE_EQ(w.position[2], widest);
  EXPECT_DOUBLE_EQ(w.position[3], lineHeight * w.lines.numel());

  // The column limit, paragraphs and words wider than the line.
  Wrapped narrow = textwrap(m, Value("aaa bbb ccc"), 4);
  EXPECT_EQ(narrow.lines, Value::cellColumn({Value("aaa"), Value("bbb"), Value("ccc")}));
  Wrapped paras = textwrap(m, Value::cellColumn({Value("uno"), Value(""), Value("dos")}), 75);
  EXPECT_EQ(paras.lines, Value::cellColumn({Value("uno"), Value(""), Value("dos")}));
  Wrapped word = textwrap(m, Value(std::string(60, 'W')), 75);
  EXPECT_GT(word.lines.numel(), 1u);
  std::string glued;
  for (const Value& l : word.lines.cells()) glued += l.text();
  EXPECT_EQ(glued, std::string(60, 'W'));
  deleteObject(f);
}

TEST(Handles, VisibilityCurrentFigureFindobjAndGcf) {
  EXPECT_TRUE(get(0, "Children").isEmpty());
  double hidden = figure({{"Visible", "off"}});
  double dlg = dialog({{"Visible", "off"}, {"IntegerHandle", "off"}});
  EXPECT_NE(dlg, std::floor(dlg));
  EXPECT_EQ(get(dlg, "HandleVisibility"), Value("callback"));
  EXPECT_EQ(get(dlg, "WindowStyle"), Value("modal"));
  // Outside callbacks the dialog is not seen; the plain figure is.
  EXPECT_EQ(get(0, "CurrentFigure"), Value(hidden));
  EXPECT_EQ(get(0, "Children"), Value(hidden));
  EXPECT_EQ(gcf(), hidden);
  set(0, "ShowHiddenHandles", Value("on"));
  EXPECT_EQ(get(0, "CurrentFigure"), Value(dlg));
  EXPECT_EQ(get(0, "Children").numel(), 2u);
  set(0, "ShowHiddenHandles", Value("off"));
  EXPECT_TRUE(gcbf().isEmpty());

  double b = uicontrol(dlg);
  double ax = axes(dlg, {{"Visible", "off"}});
  double t = text(ax, {{"String", "x"}});
  double ia = axes(dlg);
  double img = image(ia, {{"CData", Value::matrix(2, 3, {1, 2, 3, 4, 5, 6})}});
  std::vector<double> all = findobj(dlg);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0], dlg);
  for (double h : {b, ax, t, ia, img}) {
    EXPECT_NE(std::find(all.begin(), all.end(), h), all.end());
  }
  EXPECT_EQ(reals(get(img, "XData")), (std::vector<double>{1, 3}));
  EXPECT_EQ(reals(get(img, "YData")), (std::vector<double>{1, 2}));
  deleteObject(ax);
  EXPECT_FALSE(isHandle(t));
  EXPECT_EQ(findobj(dlg).size(), 4u);
  deleteObject(dlg);
  deleteObject(hidden);
  EXPECT_TRUE(get(0, "CurrentFigure").isEmpty());
  double made = gcf();  // none left: gcf makes one
  EXPECT_TRUE(isHandle(made));
  EXPECT_EQ(made, 1);   // the lowest free figure number
  deleteObject(made);
}

// --- real events ---------------------------------------------------------------

// Runs a shell command line in the background (a test driver of xdotool
// calls); wait() collects it.
class Driver {
 public:
  explicit Driver(const std::string& script) {
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    posix_spawn(&pid_, "/bin/sh", nullptr, nullptr,
                const_cast<char* const*>(argv), environ);
  }
  // Waits for the driver while serving the display, so that the windows
  // it waits for get mapped and drawn.
  int wait() {
    int status = 0;
    while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) Fl::wait(0.05);
    pid_ = 0;
    return status;
  }
  ~Driver() { wait(); }

 private:
  pid_t pid_ = 0;
};

// Ends a wait that no event ended, so a broken test fails instead of
// hanging.
struct Watchdog {
  explicit Watchdog(double fig) : fig_(fig) { Fl::add_timeout(20, fire, this); }
  ~Watchdog() { Fl::remove_timeout(fire, this); }
  static void fire(void* self) {
    auto* w = static_cast<Watchdog*>(self);
    w->fired = true;
    if (isHandle(w->fig_)) deleteObject(w->fig_);
  }
  bool fired = false;

 private:
  double fig_;
};

// A dialog like the question window: two buttons whose callback resumes
// the wait, and a key-press callback.
struct Question {
  double fig, btn1, btn2;
  FunctionTable table;
  std::vector<std::string> keys;
  std::vector<Value> keyFigures, keyCallbackFigures;
  std::vector<bool> buttonHadFocus;
  int clicks = 0;
  Value objectDuringClick;

  explicit Question(const std::string& title) {
    table.registerFunction("onKey", -1, 0, [this](int, const std::vector<Value>& in) {
      EXPECT_EQ(in, std::vector<Value>{Value("#FigKeyPressFcn")});
      Value cf = get(0, "CurrentFigure");
      keyFigures.push_back(cf);
      keyCallbackFigures.push_back(gcbf());
      buttonHadFocus.push_back(dynamic_cast<Fl_Button*>(Fl::focus()) != nullptr);
      keys.push_back(get(cf.scalar(), "CurrentCharacter").text());
      if (keys.back() == "\r" || keys.back() == " ") {
        set(cf.scalar(), "UserData", Value(1.0));
        uiresume(cf.scalar());
      }
      return std::vector<Value>{};
    });
    table.registerFunction("onClick", 0, 0, [this](int, const std::vector<Value>&) {
      ++clicks;
      objectDuringClick = get(gcbf().scalar(), "CurrentObject");
      return std::vector<Value>{};
    });
    setActiveTable(&table);
    fig = dialog({{"Visible", "off"}, {"Name", title}, {"Units", "points"},
                  {"Position", Value::row({300, 300, 210, 90})},
                  {"KeyPressFcn", "onKey #FigKeyPressFcn;"},
                  {"UserData", 0.0}, {"WindowStyle", "normal"}});
    btn1 = uicontrol(fig, {{"Units", "points"},
                           {"Position", Value::row({30, 7, 60, 20})},
                           {"String", "Disco"}, {"FontWeight", "bold"},
                           {"Callback", "onClick; uiresume(gcf)"}});
    btn2 = uicontrol(fig, {{"Units", "points"},
                           {"Position", Value::row({120, 7, 60, 20})},
                           {"String", "CD-ROM"},
                           {"Callback", "onClick; uiresume(gcf)"}});
    for (double h : findobj(fig)) set(h, "HandleVisibility", Value("callback"));
    set(fig, {{"WindowStyle", "modal"}, {"Visible", "on"}});
    drawnow();
  }
  ~Question() {
    if (isHandle(fig)) deleteObject(fig);
    setActiveTable(nullptr);
  }
};

std::string find(const std::string& title) {
  return "timeout 15 xdotool search --sync --onlyvisible --name '^" + title + "$'";
}

TEST(Events, ReturnAndSpaceGoToTheFigureAndNeverClickTheButton) {
  for (const char* key : {"Return", "space"}) {
    SCOPED_TRACE(key);
    std::string title = std::string("Keys ") + key;
    Question q(title);
    Watchdog dog(q.fig);
    // The first button has the keyboard focus; Return/Space would click it
    // if buttons took keys.
    Driver d(find(title) + " windowfocus --sync sleep 0.2 key --delay 50 a " + key);
    uiwait(q.fig);
    d.wait();
    ASSERT_FALSE(dog.fired);
    ASSERT_EQ(q.keys.size(), 2u);
    EXPECT_EQ(q.keys[0], "a");
    EXPECT_EQ(q.keys[1], std::string(key) == "Return" ? "\r" : " ");
    // Inside the callback the dialog's hidden handle is seen.
    EXPECT_EQ(q.keyFigures[1], Value(q.fig));
    EXPECT_EQ(q.keyCallbackFigures[1], Value(q.fig));
    // A focused button would have taken Space/Return as a click.
    EXPECT_TRUE(q.buttonHadFocus[1]);
    EXPECT_EQ(q.clicks, 0);
    EXPECT_EQ(get(q.fig, "UserData"), Value(1.0));
    EXPECT_TRUE(gcbf().isEmpty());
  }
}

TEST(Events, AClickSetsCurrentObjectBeforeTheCallbackResumes) {
  Question q("Click");
  // WindowStyle "modal": FLTK's modal window, which takes all events.
  ASSERT_NE(Fl::modal(), nullptr);
  EXPECT_STREQ(Fl::modal()->label(), "Click");
  Watchdog dog(q.fig);
  // CD-ROM: 120..180 x 7..27 points from the bottom-left of a 90 point high
  // window, so its middle is at (200, 97) pixels from the top-left.
  Driver d(find("Click") + " mousemove --window %1 200 97 sleep 0.2 click 1");
  uiwait(q.fig);
  d.wait();
  ASSERT_FALSE(dog.fired);
  EXPECT_EQ(q.clicks, 1);
  EXPECT_EQ(q.objectDuringClick, Value(q.btn2));
  ASSERT_TRUE(isHandle(q.fig));
  EXPECT_TRUE(get(q.fig, "CurrentObject").isEmpty());  // hidden outside callbacks
  set(0, "ShowHiddenHandles", Value("on"));
  EXPECT_EQ(get(q.fig, "CurrentObject"), Value(q.btn2));
  EXPECT_EQ(get(get(q.fig, "CurrentObject").scalar(), "String"), Value("CD-ROM"));
  set(0, "ShowHiddenHandles", Value("off"));
}

// Asks the window to close as a window manager's close button does: a
// WM_DELETE_WINDOW message from another X client.
void closeLikeTheWindowManager(const std::string& title) {
  pid_t pid = fork();
  if (pid != 0) return;
  FILE* p = popen((find(title) + " | head -n1").c_str(), "r");
  unsigned long id = 0;
  if (!p || fscanf(p, "%lu", &id) != 1) _exit(1);
  pclose(p);
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(2);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &e);
  XCloseDisplay(d);
  _exit(0);
}

TEST(Events, ClosingTheWindowDeletesTheFigureAndEndsTheWait) {
  Question q("Close me");
  Watchdog dog(q.fig);
  closeLikeTheWindowManager("Close me");
  uiwait(q.fig);
  int status;
  wait(&status);
  ASSERT_FALSE(dog.fired);
  EXPECT_FALSE(isHandle(q.fig));
  EXPECT_EQ(q.clicks, 0);
  set(0, "ShowHiddenHandles", Value("on"));
  EXPECT_TRUE(get(0, "Children").isEmpty());
  set(0, "ShowHiddenHandles", Value("off"));
}

TEST(Events, AnErrorInACallbackEndsTheWaitAndIsRethrown) {
  Question q("Failing");
  q.table.registerFunction("onKey", -1, 0, [](int, const std::vector<Value>&)
                                               -> std::vector<Value> {
    error("Too few arguments for QUESTDLG");
  });
  Watchdog dog(q.fig);
  Driver d(find("Failing") + " windowfocus --sync key x");
  try {
    uiwait(q.fig);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.what(), "Too few arguments for QUESTDLG");
  }
  d.wait();
  EXPECT_FALSE(dog.fired);
  uiresume(q.fig);  // no wait: nothing happens
}

// --- drawing ---------------------------------------------------------------------

// The colour of a screen pixel, as 0xRRGGBB.
unsigned long pixelAt(int x, int y) {
  XImage* img = XGetImage(fl_display, RootWindow(fl_display, fl_screen), x, y,
                          1, 1, AllPlanes, ZPixmap);
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

TEST(Drawing, ImagesUseTheColormapAndTextSitsOnItsAnchor) {
  // A 300 x 150 pixel window whose top-left corner is at (100, 100).
  double f = figure({{"Visible", "off"}, {"Name", "Drawing"}, {"NumberTitle", "off"},
                     {"Position", Value::row({100, 1024 - 100 - 150, 300, 150})},
                     {"Color", Value::row({0.8, 0.8, 0.8})}});
  // Icon axes at (10, 10) from the bottom-left, 40 x 40 pixels, of a 2 x 2
  // image: red green / blue and the colormap's last row.
  double ia = axes(f, {{"Units", "pixels"}, {"Position", Value::row({10, 10, 40, 40})}});
  double img = image(ia, {{"CData", Value::matrix(2, 2, {1, 3, 2, 4})}});
  set(ia, {{"Visible", "off"}, {"YDir", "reverse"},
           {"XLim", get(img, "XData")}, {"YLim", get(img, "YData")}});
  set(ia, {{"XLim", Value::row({0.5, 2.5})}, {"YLim", Value::row({0.5, 2.5})}});
  set(f, "Colormap", Value::matrix(4, 3, {1, 0, 0, 0.8, 0, 1, 0, 0.8, 0, 0, 1, 0.8}));
  double ax = axes(f, {{"Position", Value::row({0, 0, 1, 1})}, {"Visible", "off"}});
  text(ax, {{"Units", "pixels"}, {"Position", Value::row({100, 60, 0})},
            {"String", Value::cellColumn({Value("WWWW"), Value("WWWW")})},
            {"VerticalAlignment", "bottom"}, {"FontSize", 12.0}});
  set(f, "Visible", Value("on"));
  Driver d(find("Drawing"));
  d.wait();
  // Mapped; now serve the display until the window has been painted (its
  // colour shows), for at most a few seconds on a busy machine.
  for (int i = 0; i < 250 && pixelAt(100 + 5, 100 + 5) != 0xCCCCCCu; ++i) {
    Fl::wait(0.02);
    XSync(fl_display, False);
  }
  drawnow();
  XSync(fl_display, False);
  // Image quadrants (window-relative top-left: the axes span x 10..50,
  // y 100..140).
  EXPECT_EQ(pixelAt(100 + 20, 100 + 110), 0xFF0000u);  // row 1, col 1
  EXPECT_EQ(pixelAt(100 + 40, 100 + 110), 0x00FF00u);  // row 1, col 2
  EXPECT_EQ(pixelAt(100 + 20, 100 + 130), 0x0000FFu);  // row 2, col 1
  EXPECT_EQ(pixelAt(100 + 40, 100 + 130), 0xCCCCCCu);  // blends with the window
  EXPECT_EQ(pixelAt(100 + 5, 100 + 5), 0xCCCCCCu);     // window colour
  // Text: ink just above its anchor (y = 150 - 60 = 90 from the top), none
  // below it.
  int inkAbove = 0, inkBelow = 0;
  for (int x = 100; x < 150; ++x) {
    for (int y = 60; y < 90; ++y) inkAbove += pixelAt(100 + x, 100 + y) < 0x808080u;
    for (int y = 91; y < 110; ++y) inkBelow += pixelAt(100 + x, 100 + y) < 0x808080u;
  }
  EXPECT_GT(inkAbove, 50);
  EXPECT_EQ(inkBelow, 0);
  deleteObject(f);
}

// The top-level X window whose _NET_WM_NAME is `title` (UTF-8), as a
// current window manager finds it; 0 when there is none.
unsigned long windowTitled(const std::string& title) {
  const Atom netName = XInternAtom(fl_display, "_NET_WM_NAME", False);
  Window root = RootWindow(fl_display, fl_screen), parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(fl_display, root, &root, &parent, &children, &count);
  unsigned long found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(fl_display, children[i], netName, 0, 1024, False,
                           AnyPropertyType, &type, &format, &n, &after,
                           &data) == Success && data) {
      if (std::string(reinterpret_cast<char*>(data), n) == title) {
        found = children[i];
      }
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

// FLTK names a window in UTF-8 (_NET_WM_NAME) and puts the same bytes in
// WM_NAME typed as Latin-1 STRING, where window managers without UTF-8
// read them as other characters ("Ayuda en lÃ­nea"). WM_NAME carries the
// title in Latin-1 or, beyond it, in compound text.
TEST(Titles, WmNameHoldsTheTitleInLatin1OrCompoundText) {
  const struct {
    const char* title;
    const char* type;
    const char* wmName;  // nullptr: compound text read back by Xlib
  } cases[] = {
      {"Ayuda en l\xC3\xADnea", "STRING", "Ayuda en l\xEDnea"},
      {"Perfil \xE2\x82\xAC Gy\xC5\x91r", "COMPOUND_TEXT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    double f = figure({{"Visible", "off"}, {"Name", c.title},
                       {"NumberTitle", "off"}});
    set(f, "Visible", Value("on"));
    drawnow();
    const unsigned long id = windowTitled(c.title);
    ASSERT_NE(id, 0u);
    // A later change of the title is written the same way.
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {
        set(f, "Name", Value(std::string(c.title) + " 2"));
        drawnow();
      }
      XSync(fl_display, False);
      XTextProperty text;
      ASSERT_TRUE(XGetWMName(fl_display, id, &text));
      char* type = XGetAtomName(fl_display, text.encoding);
      EXPECT_STREQ(type, c.type);
      XFree(type);
      const std::string suffix = round == 1 ? " 2" : "";
      if (c.wmName) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text.value), text.nitems),
                  c.wmName + suffix);
      } else {
        char** list = nullptr;
        int items = 0;
        ASSERT_EQ(Xutf8TextPropertyToTextList(fl_display, &text, &list, &items),
                  Success);
        ASSERT_EQ(items, 1);
        EXPECT_EQ(std::string(list[0]), c.title + suffix);
        XFreeStringList(list);
      }
      XFree(text.value);
    }
    deleteObject(f);
  }
}

}  // namespace
}  // namespace rt
