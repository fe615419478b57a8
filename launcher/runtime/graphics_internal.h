// What the graphics source files share; not part of the runtime's interface.
//
// The object tree is the authority: every property lives in the object, in
// the units the program last chose, and the FLTK widgets are brought up to
// date from it after every change (sync). Figures are FigureWindow
// (Fl_Double_Window); pushbuttons and text controls are widgets inside it;
// axes, text objects and images are not widgets: the figure draws them
// itself, below its controls.
//
//   graphics_objects.cpp     the object table, handles, creation and
//                            deletion, callbacks, the event loop
//   graphics_properties.cpp  the stored properties and their defaults,
//                            units and positions, get and set
//   graphics_widgets.cpp     the FLTK windows and widgets, drawing, sync
//   graphics_text.cpp        fonts, text measurement, textwrap

#ifndef OROVELA_LAUNCHER_RUNTIME_GRAPHICS_INTERNAL_H_
#define OROVELA_LAUNCHER_RUNTIME_GRAPHICS_INTERNAL_H_

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime.h"

class Fl_Widget;

namespace rt::gfx {

// --- small helpers --------------------------------------------------------------

std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

enum class Type { Root, Figure, UIControl, Axes, Text, Image };

const char* typeName(Type t);

// The properties each type stores, with their defaults. Names are the
// canonical spelling that get() accepts in any case.
struct PropDef {
  const char* name;
  Value (*init)();
};

const std::vector<PropDef>& storedProps(Type t);

struct Object {
  Type type = Type::Root;
  double handle = 0;
  double parent = 0;
  std::vector<double> children;  // in creation order
  std::vector<std::pair<std::string, Value>> props;
  double currentObject = -1;     // figures: the last object clicked
  Fl_Widget* widget = nullptr;   // figures: the window; controls: the widget
  std::vector<int*> waits;       // figures: resume flags of active uiwaits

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
  std::map<double, std::unique_ptr<Object>> objects;
  std::vector<double> figureOrder;  // most recently current first
  double nextHandle = 0;            // counter for non-integer handles
  struct CallbackFrame {
    double object;
    double figure;
  };
  std::vector<CallbackFrame> callbacks;
  std::exception_ptr pendingError;  // raised by a callback, rethrown by waits
  bool displayOpen = false;
  double dpi = 96;
};

State& state();
Object* findObject(double h);
// The object of handle h; a run-time error for a handle that is not one.
Object& object(double h);
Object& root();
// Opens the display on first use; a run-time error without one.
void ensureDisplay();
double dpi();
bool handleVisible(Object& o);
Object& figureOf(Object& o);

// Runs a callback text with `obj` and `fig` as gcbo and gcbf; what it raises
// is kept for rethrowPending.
void runCallback(const std::string& text, double obj, double fig);
void rethrowPending();
void makeCurrent(double fig);

// The current figure: the most recently current one whose handle is
// visible; empty for none.
Value currentFigure();

// Sets one property as given to set(), without bringing widgets up to date.
void setProperty(Object& o, std::string_view rawName, const Value& rawValue);

// --- units -----------------------------------------------------------------------

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;  // bottom-left origin
};

// Pixels per unit along one axis; `parentSpan` is the parent's size in
// pixels along that axis (for normalized units).
double pixelsPer(const std::string& units, double parentSpan);
Rect screenPixels();
// The size, in pixels, of the area the object's position is measured in.
Rect parentArea(Object& o);
// The object's [x y w h] in pixels, from the bottom-left of its figure (of
// the screen for figures). Text objects give their anchor (w = h = 0).
Rect pixelRect(Object& o);

// --- fonts and texts ---------------------------------------------------------------

// Makes the object's font FLTK's current one.
void useFont(Object& o);
// The lines of a String value: a text is one line, a cell one line per
// element (texts; other elements give empty lines).
std::vector<std::string> linesOf(const Value& v);
// Size in pixels of the lines in the current font.
std::pair<double, double> measure(const std::vector<std::string>& lines);

// --- widgets -----------------------------------------------------------------------

// Gives a new figure its window and a new control its widget in `parent`'s.
void createWidget(Object& o, Object& parent);
// Brings the object's widgets up to date from its properties.
void sync(Object& o);

}  // namespace rt::gfx

#endif  // OROVELA_LAUNCHER_RUNTIME_GRAPHICS_INTERNAL_H_
