// Graphics objects drawn with FLTK.
//
// The object tree is the authority: every property lives in the object, in
// the units the program last chose, and the FLTK widgets are brought up to
// date from it after every change (sync). Figures are FigureWindow
// (Fl_Double_Window); pushbuttons and text controls are widgets inside it;
// axes, text objects and images are not widgets: the figure draws them
// itself, below its controls.

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

#include "display.h"
#include "runtime.h"
#include "runtime_internal.h"

namespace rt {

namespace {

// --- small helpers --------------------------------------------------------------

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Sizes are compared first, so the lowered copies are made only for names of equal length.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

Value rgb(double r, double g, double b) { return Value::row({r, g, b}); }

// 64 grey levels from 0 to 1, stored column after column: row i holds i/63 in the red, green and
// blue columns, so d[i], d[i + 64] and d[i + 128] are the three parts of one colour. drawImage
// reads a colormap in the same layout.
Value grayColormap() {
  const std::size_t n = 64;
  std::vector<double> d(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    double v = static_cast<double>(i) / (n - 1);
    d[i] = d[i + n] = d[i + 2 * n] = v;
  }
  return Value::matrix(n, 3, std::move(d));
}

enum class Type { Root, Figure, UIControl, Axes, Text, Image };

const char* typeName(Type t) {
  switch (t) {
    case Type::Root: return "root";
    case Type::Figure: return "figure";
    case Type::UIControl: return "uicontrol";
    case Type::Axes: return "axes";
    case Type::Text: return "text";
    case Type::Image: return "image";
  }
  return "";
}

// The properties each type stores, with their defaults. Names are the
// canonical spelling that get() accepts in any case.
struct PropDef {
  // The default is a function rather than a value, so createObject and state() build a fresh Value
  // for the object being made. The lambdas capture nothing, which is what lets them convert to a
  // plain function pointer.
  const char* name;
  Value (*init)();
};

#define RT_P(NAME, EXPR) {NAME, [] { return Value(EXPR); }}

// Only the names listed here can be stored: storedName searches an object's copy of this list, and
// get and setProperty reject a name that is neither here nor one of the computed ones they handle
// first (Type, Parent, Children, Extent and so on). A new property needs an entry here, and a
// keyword-valued one also an entry in isKeywordProperty.
const std::vector<PropDef>& storedProps(Type t) {
  static const std::vector<PropDef> root = {
      RT_P("Units", "pixels"),
      RT_P("ShowHiddenHandles", "off"),
      RT_P("FactoryUIControlFontName", "Helvetica"),
      RT_P("FactoryUIControlFontSize", 8.0),
      RT_P("Tag", ""),
      RT_P("UserData", Value()),
  };
  static const std::vector<PropDef> figure = {
      {"Position", [] { return Value::row({232, 258, 560, 420}); }},
      RT_P("Units", "pixels"),
      RT_P("Name", ""),
      RT_P("NumberTitle", "on"),
      RT_P("Visible", "on"),
      {"Color", [] { return rgb(0.8, 0.8, 0.8); }},
      {"Colormap", grayColormap},
      RT_P("UserData", Value()),
      RT_P("CurrentCharacter", ""),
      RT_P("KeyPressFcn", ""),
      RT_P("CloseRequestFcn", "closereq"),
      RT_P("WindowStyle", "normal"),
      RT_P("NextPlot", "add"),
      RT_P("HandleVisibility", "on"),
      RT_P("Tag", ""),
      RT_P("IntegerHandle", "on"),
      RT_P("Pointer", "arrow"),
      RT_P("Resize", "on"),
      RT_P("MenuBar", "figure"),
  };
  static const std::vector<PropDef> control = {
      RT_P("Style", "pushbutton"),
      RT_P("String", ""),
      {"Position", [] { return Value::row({20, 20, 60, 20}); }},
      RT_P("Units", "pixels"),
      RT_P("Callback", ""),
      RT_P("FontName", "Helvetica"),
      RT_P("FontSize", 8.0),  // points, whatever FontUnits says
      RT_P("FontUnits", "points"),
      RT_P("FontWeight", "normal"),
      RT_P("FontAngle", "normal"),
      RT_P("HorizontalAlignment", "center"),
      {"BackgroundColor", [] { return rgb(0.8, 0.8, 0.8); }},
      {"ForegroundColor", [] { return rgb(0, 0, 0); }},
      RT_P("Tag", ""),
      RT_P("UserData", Value()),
      RT_P("Visible", "on"),
      RT_P("HandleVisibility", "on"),
      RT_P("Enable", "on"),
  };
  static const std::vector<PropDef> axes = {
      {"Position", [] { return Value::row({0.13, 0.11, 0.775, 0.815}); }},
      RT_P("Units", "normalized"),
      RT_P("Visible", "on"),
      {"XLim", [] { return Value::row({0, 1}); }},
      {"YLim", [] { return Value::row({0, 1}); }},
      RT_P("XLimMode", "auto"),
      RT_P("YLimMode", "auto"),
      RT_P("XDir", "normal"),
      RT_P("YDir", "normal"),
      {"Color", [] { return rgb(1, 1, 1); }},
      RT_P("NextPlot", "replace"),
      RT_P("Tag", ""),
      RT_P("UserData", Value()),
      RT_P("HandleVisibility", "on"),
  };
  static const std::vector<PropDef> text = {
      RT_P("String", ""),
      {"Position", [] { return Value::row({0, 0, 0}); }},
      RT_P("Units", "data"),
      RT_P("FontName", "Helvetica"),
      RT_P("FontSize", 10.0),  // points
      RT_P("FontUnits", "points"),
      RT_P("FontWeight", "normal"),
      RT_P("FontAngle", "normal"),
      RT_P("HorizontalAlignment", "left"),
      RT_P("VerticalAlignment", "middle"),
      {"Color", [] { return rgb(0, 0, 0); }},
      RT_P("Interpreter", "tex"),
      RT_P("Tag", ""),
      RT_P("UserData", Value()),
      RT_P("HandleVisibility", "on"),
      RT_P("Visible", "on"),
  };
  static const std::vector<PropDef> image = {
      RT_P("CData", Value()),
      RT_P("XData", Value()),  // Empty: [1 cols] on reading
      RT_P("YData", Value()),  // Empty: [1 rows] on reading
      RT_P("CDataMapping", "direct"),
      RT_P("Tag", ""),
      RT_P("UserData", Value()),
      RT_P("HandleVisibility", "on"),
      RT_P("Visible", "on"),
  };
  switch (t) {
    case Type::Root: return root;
    case Type::Figure: return figure;
    case Type::UIControl: return control;
    case Type::Axes: return axes;
    case Type::Text: return text;
    case Type::Image: return image;
  }
  return root;
}

#undef RT_P

class FigureWindow;

struct Object {
  Type type = Type::Root;
  double handle = 0;
  double parent = 0;
  std::vector<double> children;  // in creation order
  // Filled once, in the order of storedProps, and not extended afterwards. References returned by
  // prop() therefore stay usable while the object exists, though assigning the property changes
  // what they show.
  std::vector<std::pair<std::string, Value>> props;
  // -1 stands for none: the root is 0, figures start at 1 and other handles lie above 100, so
  // findObject fails on it.
  double currentObject = -1;     // figures: the last object clicked
  Fl_Widget* widget = nullptr;   // figures: the window; controls: the widget
  // These point to local variables of uiwait calls that are still on the stack. uiwait takes its
  // own entry out before it returns, unless the figure has gone by then and the list with it.
  std::vector<int*> waits;       // figures: resume flags of active uiwaits

  // The name must have the exact stored spelling, since this comparison respects case. Names from
  // the program go through storedName first. Asking for a property that the type does not store
  // throws, so code handling several types has to check the type before reading, say, Position.
  Value& prop(std::string_view canonical) {
    for (auto& p : props) {
      if (p.first == canonical) return p.second;
    }
    throw RuntimeError(std::string("internal: no property ") +
                       std::string(canonical));
  }
  const std::string& str(std::string_view canonical) {
    return prop(canonical).text();
  }
};

// --- the object table and the state of the event loop ----------------------------

struct State {
  // Objects are held by pointer, so an Object& stays valid while other entries are added or
  // removed. It dies when destroy erases its own entry, which a callback may cause; code that runs
  // callbacks looks the handle up again afterwards.
  std::map<double, std::unique_ptr<Object>> objects;
  std::vector<double> figureOrder;  // most recently current first
  double nextHandle = 0;            // counter for non-integer handles
  // A stack, because callbacks nest: one that calls drawnow or uiwait lets FLTK deliver events
  // that start another. The last frame answers gcbo and gcbf.
  struct CallbackFrame {
    double object;
    double figure;
  };
  std::vector<CallbackFrame> callbacks;
  std::exception_ptr pendingError;  // raised by a callback, rethrown by waits
  bool displayOpen = false;
  double dpi = 96;
};

// The table is built on first use with just the root, under handle 0. No display is needed for
// that; ensureDisplay opens it later, when a size, a font or a window is asked for.
State& state() {
  static State s = [] {
    State st;
    auto root = std::make_unique<Object>();
    root->type = Type::Root;
    for (const PropDef& d : storedProps(Type::Root)) {
      root->props.emplace_back(d.name, d.init());
    }
    st.objects[0] = std::move(root);
    return st;
  }();
  return s;
}

Object* findObject(double h) {
  auto& objs = state().objects;
  auto it = objs.find(h);
  return it == objs.end() ? nullptr : it->second.get();
}

Object& object(double h) {
  Object* o = findObject(h);
  if (!o) throw RuntimeError("Invalid handle object.");
  return *o;
}

Object& root() { return *state().objects[0]; }

// Opens the display once and raises the reason as an error when that fails. displayOpen is set
// last, so after a failure the next call tries again.
void ensureDisplay() {
  State& st = state();
  if (st.displayOpen) return;
  const std::string failure = sys::openDisplay();
  if (!failure.empty()) throw RuntimeError(failure);
  float h = 96, v = 96;
  Fl::screen_dpi(h, v);
  // X reports the screen size in whole millimetres, so 96 dpi reads back as
  // 95.9: take the nearest whole resolution.
  st.dpi = h > 1 ? std::round(h) : 96;
  st.displayOpen = true;
}

double dpi() {
  ensureDisplay();
  return state().dpi;
}

bool inCallback() { return !state().callbacks.empty(); }

// ShowHiddenHandles on the root overrides the object's own setting. Otherwise "callback" makes a
// handle visible while some callback is running, whichever object it belongs to, and "off" hides
// it. Hidden objects are left out of Children, CurrentFigure and CurrentObject but can still be
// used by handle.
bool handleVisible(Object& o) {
  if (o.type == Type::Root) return true;
  if (root().str("ShowHiddenHandles") == "on") return true;
  const std::string& hv = o.str("HandleVisibility");
  if (hv == "on") return true;
  if (hv == "callback") return inCallback();
  return false;
}

// Climbs the parents to the enclosing figure. For a figure it gives the object itself, and for the
// root the root, whose widget is null.
Object& figureOf(Object& o) {
  Object* p = &o;
  while (p->type != Type::Figure && p->type != Type::Root) p = &object(p->parent);
  return *p;
}

// --- units ---------------------------------------------------------------------

// Pixels per unit along one axis; `parentSpan` is the parent's size in
// pixels along that axis (for normalized units).
double pixelsPer(const std::string& units, double parentSpan) {
  if (units == "pixels") return 1;
  if (units == "points") return dpi() / 72.0;
  if (units == "inches") return dpi();
  if (units == "centimeters") return dpi() / 2.54;
  if (units == "normalized") return parentSpan;
  throw RuntimeError("Units \"" + units + "\" are not supported.");
}

bool validUnits(Type t, const std::string& u) {
  static const char* const common[] = {"pixels", "points", "inches",
                                       "centimeters", "normalized"};
  for (const char* c : common) {
    if (u == c) return true;
  }
  return t == Type::Text && u == "data";
}

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;  // bottom-left origin
};

Rect screenPixels() {
  ensureDisplay();
  return {0, 0, static_cast<double>(Fl::w()), static_cast<double>(Fl::h())};
}

Rect pixelRect(Object& o);

// The size, in pixels, of the area the object's position is measured in.
Rect parentArea(Object& o) {
  if (o.type == Type::Figure) return screenPixels();
  Object& p = object(o.parent);
  Rect r = pixelRect(p);
  // A figure's own x and y place it on the screen. Cleared here, they do not leak into its
  // children, which are measured from the figure's corner. Children of axes keep the axes' offset.
  if (p.type == Type::Figure) r.x = r.y = 0;  // children of a figure: in it
  return r;
}

// The object's [x y w h] in pixels, from the bottom-left of its figure (of
// the screen for figures). Text objects give their anchor (w = h = 0).
Rect pixelRect(Object& o) {
  if (o.type == Type::Root) return screenPixels();
  if (o.type == Type::Image) return parentArea(o);
  const std::vector<double>& p = o.prop("Position").reals();
  Rect area = parentArea(o);
  const std::string& u = o.str("Units");
  if (o.type == Type::Text && u == "data") {
    Object& ax = object(o.parent);
    const auto& xl = ax.prop("XLim").reals();
    const auto& yl = ax.prop("YLim").reals();
    // The divisor is not zero because setProperty accepts limits only when the first is below the
    // second. With XLim [0.5 64.5], a text at x = 32.5 gives 32 / 64 = 0.5, the middle of the
    // axes.
    double fx = (p[0] - xl[0]) / (xl[1] - xl[0]);
    double fy = (p[1] - yl[0]) / (yl[1] - yl[0]);
    if (ax.str("XDir") == "reverse") fx = 1 - fx;
    if (ax.str("YDir") == "reverse") fy = 1 - fy;
    return {area.x + fx * area.w, area.y + fy * area.h, 0, 0};
  }
  double kx = pixelsPer(u, area.w), ky = pixelsPer(u, area.h);
  Rect r{p[0] * kx, p[1] * ky, 0, 0};
  if (p.size() >= 4 && o.type != Type::Text) {
    r.w = p[2] * kx;
    r.h = p[3] * ky;
  }
  // A figure's Position is already measured from the screen's corner; other objects are shifted by
  // the corner of their parent's area.
  if (o.type != Type::Figure) {
    r.x += area.x;
    r.y += area.y;
  }
  return r;
}

// Converts the object's stored position from units `from` to units `to`,
// keeping its place.
void convertPosition(Object& o, const std::string& from, const std::string& to) {
  if (from == to) return;
  Value& pos = o.prop("Position");
  std::vector<double> p = pos.reals();
  Rect area = parentArea(o);
  // Data units have an offset and perhaps a reversed direction, so a single factor cannot convert
  // them. The place is taken to pixels from the axes' corner first and from there to the target
  // units. Elements past the second are left as they are.
  if (o.type == Type::Text && (from == "data" || to == "data")) {
    Object& ax = object(o.parent);
    const auto& xl = ax.prop("XLim").reals();
    const auto& yl = ax.prop("YLim").reals();
    auto toFraction = [&](double v, const std::vector<double>& lim, bool rev) {
      double f = (v - lim[0]) / (lim[1] - lim[0]);
      return rev ? 1 - f : f;
    };
    auto fromFraction = [&](double f, const std::vector<double>& lim, bool rev) {
      if (rev) f = 1 - f;
      return lim[0] + f * (lim[1] - lim[0]);
    };
    bool rx = ax.str("XDir") == "reverse", ry = ax.str("YDir") == "reverse";
    double px, py;  // pixels from the axes' corner
    if (from == "data") {
      px = toFraction(p[0], xl, rx) * area.w;
      py = toFraction(p[1], yl, ry) * area.h;
    } else {
      px = p[0] * pixelsPer(from, area.w);
      py = p[1] * pixelsPer(from, area.h);
    }
    if (to == "data") {
      p[0] = fromFraction(px / area.w, xl, rx);
      p[1] = fromFraction(py / area.h, yl, ry);
    } else {
      p[0] = px / pixelsPer(to, area.w);
      p[1] = py / pixelsPer(to, area.h);
    }
    pos = Value::row(std::move(p));
    return;
  }
  // Without data units the conversion is a plain scaling: pixels per old unit divided by pixels
  // per new unit. Even elements (x, width) take the horizontal factor and odd ones (y, height) the
  // vertical one, which differ for normalized units.
  double kx = pixelsPer(from, area.w) / pixelsPer(to, area.w);
  double ky = pixelsPer(from, area.h) / pixelsPer(to, area.h);
  // Text positions are [x y] or [x y z]; z is not a length on the screen.
  std::size_t lengths = o.type == Type::Text ? 2 : 4;
  for (std::size_t i = 0; i < p.size() && i < lengths; ++i) {
    p[i] *= (i % 2 == 0) ? kx : ky;
  }
  pos = Value::row(std::move(p));
}

// FontSize is stored in points; this gives what the program sees in its FontUnits. h is the
// object's height in pixels and matters for normalized only: 7.5 points at 96 dpi are 10 pixels,
// which is 0.5 in a control 20 high. Without a height the result is 0, which setProperty takes as
// a sign not to convert.
double fontPointsToUnits(double pt, const std::string& units, double h) {
  if (units == "points") return pt;
  double px = pt * dpi() / 72.0;
  if (units == "pixels") return px;
  if (units == "inches") return px / dpi();
  if (units == "centimeters") return px / dpi() * 2.54;
  if (units == "normalized") return h > 0 ? px / h : 0;
  throw RuntimeError("FontUnits \"" + units + "\" are not supported.");
}

// --- fonts and texts ---------------------------------------------------------------

Fl_Font flFont(Object& o) {
  std::string name = lower(o.str("FontName"));
  Fl_Font face = FL_HELVETICA;
  if (name.find("courier") != std::string::npos ||
      name.find("fixed") != std::string::npos ||
      name.find("mono") != std::string::npos) {
    face = FL_COURIER;
  } else if (name.find("times") != std::string::npos ||
             (name.find("serif") != std::string::npos &&
              name.find("sans") == std::string::npos)) {
    face = FL_TIMES;
  }
  if (o.str("FontWeight") == "bold" || o.str("FontWeight") == "demi") {
    face += FL_BOLD;
  }
  if (o.str("FontAngle") == "italic" || o.str("FontAngle") == "oblique") {
    face += FL_ITALIC;
  }
  return face;
}

// FLTK wants whole pixels: at 96 dpi, 8 points are 10.67 and become 11, 10 points are 13.33 and
// become 13. The lower bound keeps tiny sizes drawable.
int flFontSize(Object& o) {
  double px = o.prop("FontSize").scalar() * dpi() / 72.0;
  return std::max(1, static_cast<int>(std::lround(px)));
}

// Sets FLTK's current font, a global state that fl_width, fl_height and fl_descent read. It has to
// come before measuring or drawing an object's text. It also opens the display, so texts can be
// measured before a window is shown.
void useFont(Object& o) {
  ensureDisplay();
  fl_font(flFont(o), flFontSize(o));
}

// The lines of a String value: a text is one line, a cell one line per
// element (texts; other elements give empty lines).
std::vector<std::string> linesOf(const Value& v) {
  std::vector<std::string> lines;
  if (v.isText()) {
    lines.push_back(v.text());
  } else if (v.isCell()) {
    for (const Value& c : v.cells()) {
      lines.push_back(c.isText() ? c.text() : std::string());
    }
  } else if (v.isReal() && !v.isEmpty()) {
    // A number as a label: its characters, as the host prints them.
    std::string s;
    for (double d : v.reals()) s += static_cast<char>(static_cast<int>(d));
    lines.push_back(s);
  }
  return lines;
}

// Size in pixels of the lines in the current font.
std::pair<double, double> measure(const std::vector<std::string>& lines) {
  double w = 0;
  for (const auto& l : lines) w = std::max(w, fl_width(l.c_str()));
  // No lines still count as one line in height, so the Extent of a control with an empty String
  // has width 0 but a usable height.
  double h = static_cast<double>(fl_height()) *
             static_cast<double>(std::max<std::size_t>(lines.size(), 1));
  return {w, h};
}

// Components are limited to 0..1 before scaling, so 0.8 gives 204 and 1.5 gives 255. A value of
// fewer than three numbers gives black.
Fl_Color flColor(const Value& v) {
  const auto& c = v.reals();
  if (c.size() < 3) return FL_BLACK;
  auto ch = [](double x) {
    return static_cast<uchar>(std::lround(std::clamp(x, 0.0, 1.0) * 255));
  };
  return fl_rgb_color(ch(c[0]), ch(c[1]), ch(c[2]));
}

Fl_Align flAlign(const std::string& horizontal) {
  if (horizontal == "left") return FL_ALIGN_LEFT;
  if (horizontal == "right") return FL_ALIGN_RIGHT;
  return FL_ALIGN_CENTER;
}

// --- callbacks ---------------------------------------------------------------------

void runCallback(const std::string& text, double obj, double fig) {
  State& st = state();
  if (text.empty() || st.pendingError) return;
  st.callbacks.push_back({obj, fig});
  try {
    evalCallback(text);
  } catch (...) {
    st.pendingError = std::current_exception();
  }
  st.callbacks.pop_back();
}

void rethrowPending() {
  State& st = state();
  if (st.pendingError) {
    std::exception_ptr e = st.pendingError;
    // Cleared before throwing, so the error is raised once and callbacks can run again afterwards.
    st.pendingError = nullptr;
    std::rethrow_exception(e);
  }
}

// Removing the handle before inserting it keeps a figure in the list once. The front of the list
// is what currentFigure looks at first; the handle must be that of a figure.
void makeCurrent(double fig) {
  auto& order = state().figureOrder;
  order.erase(std::remove(order.begin(), order.end(), fig), order.end());
  order.insert(order.begin(), fig);
}

// --- widgets ----------------------------------------------------------------------

void drawLines(Object& o, int x, int y, int w, int h, Fl_Align vertical) {
  std::vector<std::string> lines = linesOf(o.prop("String"));
  useFont(o);
  fl_color(flColor(o.prop("ForegroundColor")));
  int lh = fl_height();
  int total = lh * static_cast<int>(lines.size());
  int top = vertical == FL_ALIGN_TOP ? y : y + (h - total) / 2;
  Fl_Align a = flAlign(o.str("HorizontalAlignment"));
  fl_push_clip(x, y, w, h);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Drawn without symbol or shortcut interpretation: '@' and '&' are
    // ordinary characters of the program's texts.
    fl_draw(lines[i].c_str(), x + 2, top + static_cast<int>(i) * lh, w - 4, lh,
            a, nullptr, 0);
  }
  fl_pop_clip();
}

// A pushbutton. It never acts on keys: the figure's key-press callback sees
// every key (Return and Space included), as the host runtime delivers them.
class ButtonWidget : public Fl_Button {
 public:
  ButtonWidget(double h) : Fl_Button(0, 0, 1, 1), handle_(h) {
    // Without this flag cleared, FLTK would take an '&' in a label as the mark of a shortcut key.
    clear_flag(SHORTCUT_LABEL);
    callback(&ButtonWidget::clicked, this);
  }
  int handle(int event) override {
    if (event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP) {
      // Returning 0 tells FLTK that the button did not use the key, so it goes on to the parent,
      // where FigureWindow::handle turns it into a key press of the figure.
      return 0;
    }
    if (event == FL_PUSH) {
      if (Object* o = findObject(handle_)) makeCurrent(figureOf(*o).handle);
    }
    return Fl_Button::handle(event);
  }
  void draw() override {
    // The widget knows its object by handle, not by pointer. FLTK deletes widgets later than
    // destroy removes objects, so a lookup that finds nothing is a normal case here and in the
    // other widget methods.
    Object* o = findObject(handle_);
    if (!o) return;
    draw_box(value() ? FL_DOWN_BOX : FL_UP_BOX, color());
    drawLines(*o, x(), y(), w(), h(), FL_ALIGN_CENTER);
    if (Fl::focus() == this) draw_focus();
  }

 private:
  static void clicked(Fl_Widget*, void* self) {
    double h = static_cast<ButtonWidget*>(self)->handle_;
    Object* o = findObject(h);
    if (!o) return;
    Object& fig = figureOf(*o);
    // Set before the callback runs, so that the program can read CurrentObject and CurrentFigure
    // inside it and find this button and its figure.
    fig.currentObject = h;
    makeCurrent(fig.handle);
    runCallback(o->str("Callback"), h, fig.handle);
  }
  double handle_;
};

// A text control: its lines from the top, on its background colour.
class TextWidget : public Fl_Widget {
 public:
  TextWidget(double h) : Fl_Widget(0, 0, 1, 1), handle_(h) {}
  void draw() override {
    Object* o = findObject(handle_);
    if (!o) return;
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    drawLines(*o, x(), y(), w(), h(), FL_ALIGN_TOP);
  }

 private:
  double handle_;
};

class FigureWindow : public Fl_Double_Window {
 public:
  explicit FigureWindow(double h) : Fl_Double_Window(1, 1), handle_(h) {
    // Creating an FLTK group makes it the one that new widgets join by themselves. Ending that at
    // once leaves it to createObject to add controls explicitly.
    end();
    // With no resizable widget FLTK does not stretch the controls when the window changes size.
    // Their places come from syncControl, which works them out from Position.
    resizable(nullptr);
    callback(&FigureWindow::closeRequested, this);
  }
  int handle(int event) override {
    switch (event) {
      case FL_KEYBOARD:
      case FL_SHORTCUT:
        keyPressed();
        // The key counts as used even when KeyPressFcn is empty, so FLTK does not offer it again
        // as a shortcut, which would run the callback twice for one press.
        return 1;
      case FL_FOCUS:
      case FL_PUSH:
        // Both clicking in the window and giving it the keyboard focus make the figure current;
        // the event then takes its usual way through FLTK.
        makeCurrent(handle_);
        break;
      default:
        break;
    }
    return Fl_Double_Window::handle(event);
  }
  void draw() override;

 private:
  void keyPressed() {
    Object* fig = findObject(handle_);
    if (!fig) return;
    std::string ch;
    int key = Fl::event_key();
    // Keys with a control character are named explicitly, so the program gets the same character
    // whatever text the event carries: Return on either part of the keyboard gives "\r".
    if (key == FL_Enter || key == FL_KP_Enter) {
      ch = "\r";
    } else if (key == FL_Escape) {
      ch = "\x1b";
    } else if (key == FL_BackSpace) {
      ch = "\b";
    } else if (key == FL_Tab) {
      ch = "\t";
    } else if (key == FL_Delete) {
      ch = "\x7f";
    } else if (Fl::event_length() > 0) {
      // One character: the first UTF-8 sequence of the event's text.
      const char* t = Fl::event_text();
      int len = fl_utf8len1(t[0]);
      if (len < 1 || len > Fl::event_length()) len = 1;
      ch.assign(t, static_cast<std::size_t>(len));
    }
    makeCurrent(handle_);
    // Stored before the callback, which reads it to learn the key. A key without text, such as a
    // modifier, leaves it empty, and the callback runs all the same.
    fig->prop("CurrentCharacter") = Value(ch);
    runCallback(fig->str("KeyPressFcn"), handle_, handle_);
  }
  // This replaces FLTK's own reaction, which would hide the window. The window stays until
  // CloseRequestFcn deletes the figure; with an empty CloseRequestFcn a close request has no
  // effect.
  static void closeRequested(Fl_Widget*, void* self) {
    double h = static_cast<FigureWindow*>(self)->handle_;
    Object* fig = findObject(h);
    if (!fig) return;
    runCallback(fig->str("CloseRequestFcn"), h, h);
  }
  double handle_;
};

// Paints CData as one filled rectangle per element, coloured through the figure's colormap. `box`
// is the axes' rectangle with a bottom-left origin and winH the window's height, needed to turn y
// over. Elements outside the axes' limits are cut off by the clip region.
void drawImage(Object& img, const Rect& box, int winH) {
  const Value& cdata = img.prop("CData");
  if (!cdata.isReal() || cdata.isEmpty()) return;
  Object& ax = object(img.parent);
  Object& fig = figureOf(img);
  const Value& map = fig.prop("Colormap");
  std::size_t mapRows = map.rows();
  std::size_t rows = cdata.rows(), cols = cdata.cols();
  // Read through get rather than prop, so that empty XData and YData come back as [1 cols] and [1
  // rows].
  Value xd = get(img.handle, "XData"), yd = get(img.handle, "YData");
  double x1 = xd.at(0), x2 = xd.at(xd.numel() - 1);
  double y1 = yd.at(0), y2 = yd.at(yd.numel() - 1);
  // XData names the centres of the first and last columns, so n columns have n - 1 steps between
  // them. [10 20] with 6 columns gives a step of 2, and the first column covers 9 to 11. A single
  // column has no step and is given width 1.
  double dx = cols > 1 ? (x2 - x1) / (cols - 1) : 1;
  double dy = rows > 1 ? (y2 - y1) / (rows - 1) : 1;
  const auto& xl = ax.prop("XLim").reals();
  const auto& yl = ax.prop("YLim").reals();
  bool yrev = ax.str("YDir") == "reverse", xrev = ax.str("XDir") == "reverse";
  // Data to window pixels (FLTK: origin top-left).
  auto wx = [&](double x) {
    double f = (x - xl[0]) / (xl[1] - xl[0]);
    if (xrev) f = 1 - f;
    return box.x + f * box.w;
  };
  auto wy = [&](double y) {
    double f = (y - yl[0]) / (yl[1] - yl[0]);
    if (yrev) f = 1 - f;
    return winH - (box.y + f * box.h);
  };
  fl_push_clip(static_cast<int>(std::lround(box.x)),
               static_cast<int>(std::lround(winH - box.y - box.h)),
               static_cast<int>(std::lround(box.w)),
               static_cast<int>(std::lround(box.h)));
  for (std::size_t j = 0; j < cols; ++j) {
    double cx = x1 + j * dx;
    // Both edges are converted and then ordered, because a reversed axis swaps them. Rounding
    // edges rather than widths lets neighbours meet without gaps: 64 columns on axes 434 wide
    // starting at 72.8 have edges at 73, 80 and 86, so widths of 7 and 6.
    int left = static_cast<int>(std::lround(std::min(wx(cx - dx / 2), wx(cx + dx / 2))));
    int right = static_cast<int>(std::lround(std::max(wx(cx - dx / 2), wx(cx + dx / 2))));
    for (std::size_t i = 0; i < rows; ++i) {
      double cy = y1 + i * dy;
      int top = static_cast<int>(std::lround(std::min(wy(cy - dy / 2), wy(cy + dy / 2))));
      int bottom = static_cast<int>(std::lround(std::max(wy(cy - dy / 2), wy(cy + dy / 2))));
      if (mapRows == 0) continue;
      // CData is stored column after column, so row i of column j lies at i + j * rows.
      double idx = cdata.at(i + j * rows);
      // Values are row numbers of the colormap counted from 1. Fractions are cut off and the ends
      // hold: with 64 rows, 2.7 picks row 2, 0 picks row 1 and 100 picks row 64. NaN and
      // infinities are caught first and pick row 1, because turning them into an integer would be
      // undefined.
      std::size_t k = std::isfinite(idx)
                          ? static_cast<std::size_t>(std::clamp(
                                std::floor(idx), 1.0, static_cast<double>(mapRows)))
                          : 1;
      --k;
      const auto& m = map.reals();
      fl_color(flColor(Value::row({m[k], m[k + mapRows], m[k + 2 * mapRows]})));
      fl_rectf(left, top, std::max(1, right - left), std::max(1, bottom - top));
    }
  }
  fl_pop_clip();
}

void drawText(Object& t, int winH) {
  if (t.str("Visible") != "on") return;
  std::vector<std::string> lines = linesOf(t.prop("String"));
  if (lines.empty()) return;
  Rect anchor = pixelRect(t);
  useFont(t);
  fl_color(flColor(t.prop("Color")));
  int lh = fl_height();
  int total = lh * static_cast<int>(lines.size());
  // The anchor is turned over to FLTK's downward y; `top` below is then the upper edge of the
  // block of lines.
  double ax = anchor.x, ay = winH - anchor.y;  // FLTK coordinates
  const std::string& va = t.str("VerticalAlignment");
  double top;
  if (va == "top" || va == "cap") {
    top = ay;
  } else if (va == "middle") {
    top = ay - total / 2.0;
  } else if (va == "baseline") {
    // Puts the last line's baseline on the anchor. With a line height of 16, a descent of 4 and
    // the anchor at 200, one line gets top 188, and the loop draws it at 188 + 16 - 4 = 200.
    top = ay - total + fl_descent();
  } else {  // bottom
    top = ay - total;
  }
  const std::string& ha = t.str("HorizontalAlignment");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double w = fl_width(lines[i].c_str());
    // Lines are aligned one by one on the anchor, so with "center" or "right" lines of different
    // widths start at different places.
    double left = ha == "right" ? ax - w : ha == "center" ? ax - w / 2 : ax;
    // This form of fl_draw takes the baseline, not the upper edge, hence the step down by a full
    // line less the descent.
    int baseline = static_cast<int>(std::lround(top + (i + 1) * lh - fl_descent()));
    fl_draw(lines[i].c_str(), static_cast<int>(std::lround(left)), baseline);
  }
}

// Paints from back to front: the figure's colour, then the axes in creation order, within them
// images before texts so that labels stay readable, and finally the controls. An invisible axes
// object loses its background and frame, while its images and texts follow their own Visible.
void FigureWindow::draw() {
  Object* fig = findObject(handle_);
  if (!fig) return;
  fl_color(flColor(fig->prop("Color")));
  fl_rectf(0, 0, w(), h());
  int winH = h();
  for (double ch : fig->children) {
    Object* ax = findObject(ch);
    if (!ax || ax->type != Type::Axes) continue;
    Rect box = pixelRect(*ax);
    if (ax->str("Visible") == "on") {
      int bx = static_cast<int>(std::lround(box.x));
      int by = static_cast<int>(std::lround(winH - box.y - box.h));
      int bw = static_cast<int>(std::lround(box.w));
      int bh = static_cast<int>(std::lround(box.h));
      fl_color(flColor(ax->prop("Color")));
      fl_rectf(bx, by, bw, bh);
      fl_color(FL_BLACK);
      fl_rect(bx, by, bw, bh);
    }
    for (double g : ax->children) {
      Object* o = findObject(g);
      if (o && o->type == Type::Image && o->str("Visible") == "on") {
        drawImage(*o, box, winH);
      }
    }
    for (double g : ax->children) {
      Object* o = findObject(g);
      if (o && o->type == Type::Text) drawText(*o, winH);
    }
  }
  draw_children();
}

// --- keeping the widgets up to date --------------------------------------------------

FigureWindow* windowOf(Object& fig) {
  return static_cast<FigureWindow*>(fig.widget);
}

// Figures with whole-number handles are titled "Figure 1: name", or "Figure 1" without a name.
// Handles with a fraction, or NumberTitle off, give the bare name.
std::string windowTitle(Object& fig) {
  const std::string& name = fig.str("Name");
  if (fig.str("NumberTitle") != "on" || fig.handle != std::floor(fig.handle)) {
    return name;
  }
  std::string t = "Figure " + std::to_string(static_cast<long long>(fig.handle));
  if (!name.empty()) t += ": " + name;
  return t;
}

// Carries a control's stored properties over to its widget. FLTK counts y from the top, so [20 20
// 60 20] in a window 420 high goes to y = 420 - 20 - 20 = 380. The window's current height is
// used, so the window has to be sized first. Text and fonts are not copied: the widget reads them
// from the object when drawn.
void syncControl(Object& c) {
  Fl_Widget* w = c.widget;
  if (!w) return;
  Object& fig = figureOf(c);
  int winH = windowOf(fig)->h();
  Rect r = pixelRect(c);
  w->resize(static_cast<int>(std::lround(r.x)),
            static_cast<int>(std::lround(winH - r.y - r.h)),
            std::max(1, static_cast<int>(std::lround(r.w))),
            std::max(1, static_cast<int>(std::lround(r.h))));
  w->color(flColor(c.prop("BackgroundColor")));
  if (c.str("Visible") == "on") {
    w->show();
  } else {
    w->hide();
  }
  if (c.str("Enable") == "on") {
    w->activate();
  } else {
    w->deactivate();
  }
  w->redraw();
}

// Brings window, title, controls and visibility in line with the figure object. Position counts
// from the bottom of the screen: y = 258 and height 420 on a screen 1080 high put the window's top
// at 1080 - 258 - 420 = 402.
void syncFigure(Object& fig) {
  FigureWindow* win = windowOf(fig);
  if (!win) return;
  Rect r = pixelRect(fig);
  Rect screen = screenPixels();
  int w = std::max(1, static_cast<int>(std::lround(r.w)));
  int h = std::max(1, static_cast<int>(std::lround(r.h)));
  int x = static_cast<int>(std::lround(r.x));
  int y = static_cast<int>(std::lround(screen.h - r.y)) - h;
  // Resizing is left out when nothing changed, because sync runs after every property change and
  // would otherwise bother the window system each time.
  if (win->x() != x || win->y() != y || win->w() != w || win->h() != h) {
    win->resize(x, y, w, h);
  }
  // copy_label keeps its own copy. The title is a temporary string, and label() would store just a
  // pointer to it.
  win->copy_label(windowTitle(fig).c_str());
  // Done after the resize, since syncControl reads the window's height and normalized positions
  // follow the figure's size.
  for (double ch : fig.children) {
    if (Object* c = findObject(ch); c && c->type == Type::UIControl) syncControl(*c);
  }
  bool modal = fig.str("WindowStyle") == "modal";
  bool visible = fig.str("Visible") == "on";
  if (visible) {
    // A window takes on its modality when it is shown, so a change on a visible window hides it
    // here and lets the show() below bring it back.
    if (win->shown() && modal != (win->modal() != 0)) win->hide();
    if (modal) {
      win->set_modal();
    } else {
      win->set_non_modal();
      win->clear_modal_states();
    }
    if (!win->shown()) {
      win->show();
    }
  } else if (win->shown()) {
    win->hide();
  }
  win->redraw();
}

void sync(Object& o) {
  switch (o.type) {
    case Type::Root:
      return;
    case Type::Figure:
      syncFigure(o);
      return;
    case Type::UIControl:
      syncControl(o);
      return;
    default:
      // Axes, texts and images have no widget to update; the whole figure is drawn again instead.
      if (FigureWindow* w = windowOf(figureOf(o))) w->redraw();
      return;
  }
}

// --- property access ----------------------------------------------------------------

// The canonical name of a stored property, or "" when the type has none.
std::string storedName(Object& o, std::string_view name) {
  for (auto& p : o.props) {
    if (iequals(p.first, name)) return p.first;
  }
  return "";
}

const char* const kOnOff[] = {"Visible", "NumberTitle", "IntegerHandle",
                              "ShowHiddenHandles", "Resize", "Enable"};

void checkChoice(Object& o, const std::string& name, const Value& v,
                 std::initializer_list<const char*> choices) {
  if (v.isText()) {
    for (const char* c : choices) {
      if (v.text() == c) return;
    }
  }
  std::string list;
  for (const char* c : choices) list += std::string(list.empty() ? "" : " | ") + c;
  throw RuntimeError(std::string("Bad value for ") + typeName(o.type) +
                     " property: '" + name + "' (" + list + ").");
}

// Texts given in any case are stored in lower case for the properties whose
// values are keywords.
bool isKeywordProperty(const std::string& name) {
  static const char* const keywords[] = {
      "Units", "Visible", "NumberTitle", "IntegerHandle", "ShowHiddenHandles",
      "Resize", "Enable", "WindowStyle", "HandleVisibility", "NextPlot",
      "Style", "FontUnits", "FontWeight", "FontAngle", "HorizontalAlignment",
      "VerticalAlignment", "XDir", "YDir", "XLimMode", "YLimMode",
      "CDataMapping", "Interpreter", "Pointer", "MenuBar"};
  for (const char* k : keywords) {
    if (name == k) return true;
  }
  return false;
}

// The root's list comes from figureOrder, most recently current first, because createObject does
// not enter figures in the root's children. Other objects list theirs newest first, hence the
// reverse walk. No visible child gives an empty Value, otherwise a column of handles.
Value childrenOf(Object& o) {
  std::vector<double> out;
  if (o.type == Type::Root) {
    for (double f : state().figureOrder) {
      if (Object* fig = findObject(f); fig && handleVisible(*fig)) out.push_back(f);
    }
  } else {
    for (auto it = o.children.rbegin(); it != o.children.rend(); ++it) {
      if (Object* c = findObject(*it); c && handleVisible(*c)) out.push_back(*it);
    }
  }
  if (out.empty()) return Value();
  std::size_t n = out.size();
  return Value::matrix(n, 1, std::move(out));
}

Value currentFigure() {
  for (double f : state().figureOrder) {
    if (Object* fig = findObject(f); fig && handleVisible(*fig)) return Value(f);
  }
  return Value();
}

void setProperty(Object& o, std::string_view rawName, const Value& rawValue);

double createObject(Type type, double parent, const Props& props);

}  // namespace

// --- the interface -------------------------------------------------------------------

Value get(double h, std::string_view property) {
  Object& o = object(h);
  std::string name = lower(property);
  if (name == "type") return Value(typeName(o.type));
  if (name == "parent") return o.type == Type::Root ? Value() : Value(o.parent);
  if (name == "children") return childrenOf(o);
  if (o.type == Type::Root) {
    if (name == "screensize") {
      Rect s = screenPixels();
      const std::string& u = o.str("Units");
      // In pixels the screen starts at [1 1]; in other units it starts at zero. At 96 dpi a screen
      // 1920 wide reads as 20 inches.
      if (u == "pixels") return Value::row({1, 1, s.w, s.h});
      if (u == "normalized") return Value::row({0, 0, 1, 1});
      double k = pixelsPer(u, 1);
      return Value::row({0, 0, s.w / k, s.h / k});
    }
    if (name == "currentfigure") return currentFigure();
    if (name == "callbackobject") return gcbo();
  }
  if (o.type == Type::Figure && name == "currentobject") {
    // The remembered object may have been deleted since. Its handle then finds nothing and the
    // answer is empty, so deleting an object needs no search for figures that point to it.
    Object* c = findObject(o.currentObject);
    if (c && handleVisible(*c)) return Value(o.currentObject);
    return Value();
  }
  if (o.type == Type::UIControl && name == "extent") {
    // Extent is the room the text needs, measured in the control's own font and given in its
    // Units. x and y are 0, and the control's present size plays no part.
    useFont(o);
    auto [w, hgt] = measure(linesOf(o.prop("String")));
    Rect area = parentArea(o);
    const std::string& u = o.str("Units");
    return Value::row({0, 0, w / pixelsPer(u, area.w),
                       hgt / pixelsPer(u, area.h)});
  }
  if (o.type == Type::Image && (name == "xdata" || name == "ydata")) {
    Value v = o.prop(name == "xdata" ? "XData" : "YData");
    if (!v.isEmpty()) return v;
    const Value& c = o.prop("CData");
    double n = static_cast<double>(name == "xdata" ? c.cols() : c.rows());
    // An image without data still gets the range [1 1], so there is a first and a last value to
    // read.
    return Value::row({1, std::max(n, 1.0)});
  }
  std::string canonical = storedName(o, property);
  if (canonical.empty()) {
    throw RuntimeError(std::string("Invalid ") + typeName(o.type) +
                       " property: '" + std::string(property) + "'.");
  }
  Value v = o.prop(canonical);
  if (canonical == "FontSize") {
    v = Value(fontPointsToUnits(v.scalar(), o.str("FontUnits"),
                                pixelRect(o).h));
  }
  return v;
}

namespace {

// Checks and stores one property without touching the widgets; the callers sync afterwards, once
// for a whole list. Properties apply in the order given, and some depend on earlier ones: Position
// is read in the Units set so far, FontSize in the FontUnits set so far. Nearly all checks come
// before the store, so a rejected value leaves the old one in place.
void setProperty(Object& o, std::string_view rawName, const Value& rawValue) {
  std::string name = lower(rawName);
  if (name == "type" || name == "children" || name == "extent" ||
      name == "screensize" || name == "callbackobject") {
    throw RuntimeError(std::string("Attempt to modify a read-only ") +
                       typeName(o.type) + " property: '" +
                       std::string(rawName) + "'.");
  }
  // Naming the present parent is accepted and changes nothing; another one is refused.
  if (name == "parent") {
    if (!rawValue.isReal() || rawValue.isEmpty() ||
        rawValue.scalar() != o.parent) {
      throw RuntimeError("Changing the Parent of an object is not supported.");
    }
    return;
  }
  if (o.type == Type::Root && name == "currentfigure") {
    if (rawValue.isEmpty()) return;
    Object& f = object(rawValue.scalar());
    if (f.type != Type::Figure) throw RuntimeError("CurrentFigure must be a figure.");
    makeCurrent(f.handle);
    return;
  }
  if (o.type == Type::Figure && name == "currentobject") {
    o.currentObject = rawValue.isEmpty() ? -1 : rawValue.scalar();
    return;
  }
  std::string canonical = storedName(o, rawName);
  if (canonical.empty()) {
    throw RuntimeError(std::string("Invalid ") + typeName(o.type) +
                       " property: '" + std::string(rawName) + "'.");
  }
  Value v = rawValue;
  // After this step keyword values are lower-case texts. The rest of the code relies on it,
  // comparing with "on" or "reverse" directly and calling v.text() below without a test.
  if (isKeywordProperty(canonical)) {
    if (!v.isText()) {
      throw RuntimeError(std::string("Bad value for ") + typeName(o.type) +
                         " property: '" + canonical + "'.");
    }
    v = Value(lower(v.text()));
  }
  for (const char* k : kOnOff) {
    if (canonical == k) checkChoice(o, canonical, v, {"on", "off"});
  }
  if (canonical == "Units") {
    if (!validUnits(o.type, v.text())) {
      throw RuntimeError(std::string("Bad value for ") + typeName(o.type) +
                         " property: 'Units' (\"" + v.text() + "\").");
    }
    // Runs before the new name is stored, since o.str("Units") has to give the old one. The object
    // stays where it is and its numbers change.
    if (o.type != Type::Root) convertPosition(o, o.str("Units"), v.text());
  } else if (canonical == "FontUnits") {
    checkChoice(o, canonical, v,
                {"points", "pixels", "inches", "centimeters", "normalized"});
  } else if (canonical == "FontSize") {
    double s = v.scalar();
    // Turns the given size into points, by way of the value that one point has in the present
    // FontUnits. With pixels at 96 dpi one point is 1.33, so 12 is stored as 9. A later change of
    // FontUnits keeps those points, and reading then gives another number for the same size.
    double ptPerUnit = fontPointsToUnits(1, o.str("FontUnits"), pixelRect(o).h);
    v = Value(ptPerUnit > 0 ? s / ptPerUnit : s);
  } else if (canonical == "Position") {
    // Texts take [x y] or more, other types exactly four numbers. pixelRect indexes these elements
    // without testing them, so the length has to be settled here.
    std::size_t need = o.type == Type::Text ? 2 : 4;
    if (!v.isReal() || v.numel() < need || v.numel() > 4) {
      throw RuntimeError(std::string("Bad value for ") + typeName(o.type) +
                         " property: 'Position' (" + describe(rawValue) + ").");
    }
    v = Value::row(v.reals());
  } else if (canonical == "Style") {
    checkChoice(o, canonical, v, {"pushbutton", "text"});
    // The widget's class follows from Style, so it is open to choice during createObject, where
    // the widget does not exist yet, and fixed from then on.
    if (o.widget) {
      throw RuntimeError("Changing the Style of a uicontrol is not supported.");
    }
  } else if (canonical == "WindowStyle") {
    checkChoice(o, canonical, v, {"normal", "modal"});
  } else if (canonical == "HandleVisibility") {
    checkChoice(o, canonical, v, {"on", "callback", "off"});
  } else if (canonical == "FontWeight") {
    checkChoice(o, canonical, v, {"normal", "bold", "light", "demi"});
  } else if (canonical == "XLim" || canonical == "YLim") {
    // Written as a negated "less than" so that NaN limits fail too. What passes has a positive
    // span, which the divisions in pixelRect, convertPosition and drawImage need.
    if (!v.isReal() || v.numel() != 2 || !(v.at(0) < v.at(1))) {
      throw RuntimeError("Bad value for axes property: '" + canonical +
                         "' (" + describe(rawValue) + ").");
    }
    v = Value::row(v.reals());
    // Marks the limits as chosen, so that image data set later does not replace them.
    o.prop(canonical == "XLim" ? "XLimMode" : "YLimMode") = Value("manual");
  } else if (canonical == "Colormap") {
    if (!v.isReal() || v.cols() != 3 || v.rows() == 0) {
      throw RuntimeError("Colormap must be a matrix of three columns.");
    }
  } else if (canonical == "CurrentCharacter") {
    if (!v.isText()) throw RuntimeError("CurrentCharacter must be a text.");
  } else if (canonical == "Color" || canonical == "BackgroundColor" ||
             canonical == "ForegroundColor") {
    if (!v.isReal() || v.numel() != 3) {
      throw RuntimeError(std::string("Bad value for ") + typeName(o.type) +
                         " property: '" + canonical + "' (" +
                         describe(rawValue) + ").");
    }
    v = Value::row(v.reals());
  }
  o.prop(canonical) = std::move(v);
  if (o.type == Type::Image && canonical == "CData") {
    // Axes whose limits were never chosen fit the image.
    Object& ax = object(o.parent);
    const Value& c = o.prop("CData");
    // Half a unit on either side gives whole cells: with 64 columns the limits are [0.5 64.5] and
    // column 1 covers 0.5 to 1.5. The limits are written directly, not through setProperty, so the
    // mode stays "auto" and the next CData fits again.
    if (ax.str("XLimMode") == "auto" && c.cols() > 0) {
      ax.prop("XLim") = Value::row({0.5, c.cols() + 0.5});
    }
    if (ax.str("YLimMode") == "auto" && c.rows() > 0) {
      ax.prop("YLim") = Value::row({0.5, c.rows() + 0.5});
    }
  }
}

bool isFigureHandleFree(double h) { return findObject(h) == nullptr; }

// Figures take the lowest free whole number from 1, so a deleted figure's number comes back into
// use. The other handles run 101 + 1/1024, 102 + 1/1024 and so on. 1/1024 is a power of two, so
// these are exact doubles and compare reliably as map keys.
double newHandle(Type type, bool integer) {
  State& st = state();
  if (type == Type::Figure && integer) {
    double h = 1;
    while (!isFigureHandleFree(h)) ++h;
    return h;
  }
  // Non-integer handles: never an integer, never reused.
  st.nextHandle += 1;
  return 100 + st.nextHandle + 1.0 / 1024;
}

// Builds the object completely before a widget exists: place and handle, defaults, the program's
// properties, and then window or control and a sync. A bad property thus shows up before anything
// is on the screen, and the entry in the table is taken back.
double createObject(Type type, double parent, const Props& props) {
  // The parent and IntegerHandle decide the object's place and handle, so
  // they are taken first.
  bool integer = true;
  for (const auto& [n, v] : props) {
    if (iequals(n, "Parent")) {
      if (!v.isReal() || v.isEmpty()) throw RuntimeError("Bad Parent value.");
      parent = v.scalar();
    } else if (iequals(n, "IntegerHandle") && v.isText()) {
      integer = lower(v.text()) != "off";
    }
  }
  if (type == Type::Figure) parent = 0;
  Object& p = object(parent);
  // The tree has fixed levels: figures under the root, controls and axes under a figure, texts and
  // images under axes. figureOf, pixelRect and drawImage count on this.
  Type needed = type == Type::Figure                            ? Type::Root
                : type == Type::UIControl || type == Type::Axes ? Type::Figure
                                                                : Type::Axes;
  if (p.type != needed) {
    throw RuntimeError(std::string("The parent of a ") + typeName(type) +
                       " must be a " + typeName(needed) + ".");
  }
  ensureDisplay();
  State& st = state();
  auto obj = std::make_unique<Object>();
  Object& o = *obj;
  o.type = type;
  o.parent = parent;
  o.handle = newHandle(type, integer);
  for (const PropDef& d : storedProps(type)) o.props.emplace_back(d.name, d.init());
  if (type == Type::UIControl || type == Type::Text) {
    if (type == Type::UIControl) {
      // The factory font on the root replaces the built-in default before the program's own
      // properties are applied, so those still win.
      o.prop("FontName") = root().prop("FactoryUIControlFontName");
      o.prop("FontSize") = root().prop("FactoryUIControlFontSize");
    }
  }
  // Entered in the table before its properties are set, yet not in the parent's children until
  // they have all been accepted. On failure, removing the table entry is therefore enough.
  st.objects[o.handle] = std::move(obj);
  try {
    for (const auto& [n, v] : props) {
      if (iequals(n, "Parent")) continue;
      setProperty(o, n, v);
    }
  } catch (...) {
    st.objects.erase(o.handle);
    throw;
  }
  // Children are kept in creation order, which is also the drawing order of axes, images and
  // texts. Figures are tracked in figureOrder instead.
  if (type != Type::Figure) p.children.push_back(o.handle);
  if (type == Type::Figure) {
    makeCurrent(o.handle);
    o.widget = new FigureWindow(o.handle);
  } else if (type == Type::UIControl) {
    FigureWindow* win = windowOf(p);
    Fl_Widget* w = o.str("Style") == "text"
                       ? static_cast<Fl_Widget*>(new TextWidget(o.handle))
                       : static_cast<Fl_Widget*>(new ButtonWidget(o.handle));
    win->add(w);
    o.widget = w;
  }
  sync(o);
  return o.handle;
}

// Removes an object with everything below it, children first. An unknown handle is ignored, so it
// does no harm if a handle has gone already.
void destroy(double h) {
  Object* o = findObject(h);
  if (!o) return;
  // A copy, because destroying a child removes it from this object's list and would upset a loop
  // over the original.
  std::vector<double> kids = o->children;
  for (double k : kids) destroy(k);
  State& st = state();
  if (o->type == Type::Figure) {
    // Ends the uiwait calls on this figure. They see their flag, find the figure gone and return
    // without touching its list.
    for (int* flag : o->waits) *flag = 1;
    if (o->widget) {
      o->widget->hide();
      // Deletion is put off until FLTK's event loop has control. A callback can thus delete its
      // own button or figure while FLTK is still inside that widget's code.
      Fl::delete_widget(o->widget);
    }
    auto& order = st.figureOrder;
    order.erase(std::remove(order.begin(), order.end(), h), order.end());
  } else {
    if (o->widget) {
      // Taken out of the window at once, so that in the time before its deletion the widget is
      // neither drawn nor given events.
      if (Fl_Group* g = o->widget->parent()) g->remove(o->widget);
      Fl::delete_widget(o->widget);
    }
    if (Object* p = findObject(o->parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), h), c.end());
      // Draws the parent again without the removed child; for axes this reaches the figure's
      // window.
      if (o->type != Type::Root) sync(*p);
    }
    // A figure that remembered this object as current forgets it.
  }
  st.objects.erase(h);
}

}  // namespace

double figure(const Props& props) {
  return createObject(Type::Figure, 0, props);
}

double dialog(const Props& props) {
  Props all = {{"MenuBar", "none"},
               {"NumberTitle", "off"},
               {"Resize", "off"},
               {"WindowStyle", "modal"},
               {"HandleVisibility", "callback"},
               {"Visible", "on"}};
  // The caller's properties come after the defaults and are applied later, so a repeated name ends
  // with the caller's value.
  all.insert(all.end(), props.begin(), props.end());
  return createObject(Type::Figure, 0, all);
}

double uicontrol(double parent, const Props& props) {
  return createObject(Type::UIControl, parent, props);
}

double axes(double parent, const Props& props) {
  return createObject(Type::Axes, parent, props);
}

double text(double parent, const Props& props) {
  return createObject(Type::Text, parent, props);
}

double image(double parent, const Props& props) {
  return createObject(Type::Image, parent, props);
}

void set(double h, std::string_view property, const Value& value) {
  Object& o = object(h);
  setProperty(o, property, value);
  sync(o);
}

// Syncs once after the whole list, so several changes to a figure reach its window in one step.
void set(double h, const Props& props) {
  Object& o = object(h);
  for (const auto& [n, v] : props) setProperty(o, n, v);
  sync(o);
}

bool isHandle(double h) { return findObject(h) != nullptr; }

// Lists the object and its descendants level by level, hidden ones included. The loop skips
// unknown handles, so the separate object() call is what raises an error for a bad starting
// handle.
std::vector<double> findobj(double fig) {
  std::vector<double> out;
  std::vector<double> todo{fig};
  object(fig);
  while (!todo.empty()) {
    double h = todo.front();
    todo.erase(todo.begin());
    Object* o = findObject(h);
    if (!o) continue;
    out.push_back(h);
    todo.insert(todo.end(), o->children.begin(), o->children.end());
  }
  return out;
}

void deleteObject(double h) {
  Object& o = object(h);
  if (o.type == Type::Root) throw RuntimeError("The root object cannot be deleted.");
  destroy(h);
}

// Creates a figure when no visible one exists. A dialog with HandleVisibility "callback" does not
// count outside callbacks, so calling this there can open a new window beside it.
double gcf() {
  Value f = currentFigure();
  if (!f.isEmpty()) return f.scalar();
  return figure();
}

Value gcbf() {
  auto& cb = state().callbacks;
  if (cb.empty()) return Value();
  return Value(cb.back().figure);
}

Value gcbo() {
  auto& cb = state().callbacks;
  if (cb.empty()) return Value();
  return Value(cb.back().object);
}

namespace {

// Byte length of the UTF-8 character that starts at s[i].
std::size_t charLen(const std::string& s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The first byte tells the length: 0xC3 starts a character of two bytes. Plain ASCII and stray
  // continuation bytes count as one. The limit on the next line keeps a character cut off at the
  // end of the text from reaching past it.
  std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

std::size_t charCount(const std::string& s) { return Value(s).cols(); }

// A line must satisfy both limits, pixels and characters. The width comes from FLTK's current
// font, so the caller has to select it first.
bool fits(const std::string& line, double width, int columns) {
  return fl_width(line.c_str()) <= width &&
         charCount(line) <= static_cast<std::size_t>(columns);
}

// Fills lines word by word. With room for 10 characters, "hello wonderful world" gives three
// lines, as "hello wonderful" and "wonderful world" have 15. Runs of blanks shrink to one space,
// and a paragraph without words gives one empty line, so blank lines survive.
void wrapParagraph(const std::string& para, double width, int columns,
                   std::vector<std::string>& out) {
  std::vector<std::string> words;
  std::string word;
  for (char c : para) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  if (words.empty()) {
    out.emplace_back();
    return;
  }
  std::string line;
  for (std::string w : words) {
    std::string candidate = line.empty() ? w : line + " " + w;
    if (fits(candidate, width, columns)) {
      line = candidate;
      continue;
    }
    if (!line.empty()) out.push_back(line);
    line.clear();
    // A word wider than the line is broken inside.
    while (!fits(w, width, columns)) {
      std::size_t cut = 0;
      std::string piece;
      while (cut < w.size()) {
        std::size_t n = charLen(w, cut);
        std::string next = piece + w.substr(cut, n);
        // The first character is taken even if it does not fit. The rest of the word gets shorter
        // in each round, and the loop ends however narrow the control is. With room for 4,
        // "abcdefghij" is cut into "abcd" and "efgh", and "ij" begins the next line.
        if (!piece.empty() && !fits(next, width, columns)) break;
        piece = next;
        cut += n;
      }
      out.push_back(piece);
      w = w.substr(cut);
      // When the pieces used up the word, `line` stays empty and the check after the loop adds no
      // extra line.
      if (w.empty()) break;
    }
    line = w;
  }
  if (!line.empty()) out.push_back(line);
}

}  // namespace

// Wraps to the control's present width and to `columns`, whichever is reached first. The result
// holds the lines and a position in the control's Units: its old corner with the size the wrapped
// text needs. The control is not changed; the caller decides whether to set the position.
Wrapped textwrap(double control, const Value& lines, int columns) {
  Object& c = object(control);
  if (c.type != Type::UIControl) {
    throw RuntimeError("textwrap needs a uicontrol.");
  }
  if (columns < 1) columns = 1;
  // Selected once for all that follows: both the wrapping and the final measuring read FLTK's
  // current font.
  useFont(c);
  Rect r = pixelRect(c);
  std::vector<std::string> paragraphs = linesOf(lines);
  std::vector<std::string> wrapped;
  for (const auto& p : paragraphs) wrapParagraph(p, r.w, columns, wrapped);
  auto [w, h] = measure(wrapped);
  Rect area = parentArea(c);
  const std::string& u = c.str("Units");
  double kx = pixelsPer(u, area.w), ky = pixelsPer(u, area.h);
  const auto& pos = c.prop("Position").reals();
  std::vector<Value> cells;
  for (auto& l : wrapped) cells.emplace_back(std::move(l));
  return {Value::cellColumn(std::move(cells)), {pos[0], pos[1], w / kx, h / ky}};
}

// Handles waiting events, which may run callbacks, draws what is due and then raises an error left
// by a callback. Without an open display there is no window to serve, so it does not open one.
void drawnow() {
  if (!state().displayOpen) return;
  Fl::check();
  Fl::flush();
  rethrowPending();
}

// Runs the event loop until uiresume is called for this figure, the figure is deleted or a
// callback fails. An error already waiting is raised at once instead of blocking. Waits can nest
// on one figure, each with a flag of its own.
void uiwait(double fig) {
  Object* f = findObject(fig);
  if (!f || f->type != Type::Figure) return;
  rethrowPending();
  int resumed = 0;
  f->waits.push_back(&resumed);
  // The flag is set by callbacks that run inside Fl::wait, through uiresume or destroy. The time
  // limit makes the loop test its conditions again even when no event comes.
  while (!resumed && !state().pendingError) {
    Fl::wait(0.25);
  }
  // Looked up anew because the figure may have been deleted during the wait, which leaves `f`
  // dangling. The entry must go, as it points to a local variable of this call.
  if (Object* still = findObject(fig)) {
    auto& w = still->waits;
    w.erase(std::remove(w.begin(), w.end(), &resumed), w.end());
  }
  rethrowPending();
}

// Ends the innermost wait on the figure; outer ones go on. The flag is just set here, and uiwait
// returns once the running callback has finished. A figure that is not being waited for is left
// alone.
void uiresume(double fig) {
  Object* f = findObject(fig);
  if (!f || f->type != Type::Figure || f->waits.empty()) return;
  *f->waits.back() = 1;
}

void detail::deleteAllFigures() {
  // Handles are collected first, because destroy erases entries from the map being walked.
  std::vector<double> figs;
  for (auto& [h, o] : state().objects) {
    if (o->type == Type::Figure) figs.push_back(h);
  }
  for (double h : figs) destroy(h);
  // Gives FLTK the turn it needs to carry out the deletions that destroy put off. The pending
  // error is dropped after this, so one raised by a callback during the check does not survive
  // either.
  if (state().displayOpen) Fl::check();
  state().pendingError = nullptr;
}

}  // namespace rt
