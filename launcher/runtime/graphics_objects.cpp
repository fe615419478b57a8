// The object table and handles: creating and deleting objects, the
// callbacks' context, the current figure and the event loop.

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <map>
#include <memory>

#include "display.h"
#include "graphics_internal.h"
#include "runtime.h"
#include "runtime_internal.h"

namespace rt::gfx {

// --- small helpers --------------------------------------------------------------

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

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

bool handleVisible(Object& o) {
  if (o.type == Type::Root) return true;
  if (root().str("ShowHiddenHandles") == "on") return true;
  const std::string& hv = o.str("HandleVisibility");
  if (hv == "on") return true;
  if (hv == "callback") return inCallback();
  return false;
}

Object& figureOf(Object& o) {
  Object* p = &o;
  while (p->type != Type::Figure && p->type != Type::Root) p = &object(p->parent);
  return *p;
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
    st.pendingError = nullptr;
    std::rethrow_exception(e);
  }
}

void makeCurrent(double fig) {
  auto& order = state().figureOrder;
  order.erase(std::remove(order.begin(), order.end(), fig), order.end());
  order.insert(order.begin(), fig);
}

namespace {

bool isFigureHandleFree(double h) { return findObject(h) == nullptr; }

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
      o.prop("FontName") = root().prop("FactoryUIControlFontName");
      o.prop("FontSize") = root().prop("FactoryUIControlFontSize");
    }
  }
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
  if (type != Type::Figure) p.children.push_back(o.handle);
  if (type == Type::Figure) makeCurrent(o.handle);
  createWidget(o, p);
  sync(o);
  return o.handle;
}

void destroy(double h) {
  Object* o = findObject(h);
  if (!o) return;
  std::vector<double> kids = o->children;
  for (double k : kids) destroy(k);
  State& st = state();
  if (o->type == Type::Figure) {
    for (int* flag : o->waits) *flag = 1;
    if (o->widget) {
      o->widget->hide();
      Fl::delete_widget(o->widget);
    }
    auto& order = st.figureOrder;
    order.erase(std::remove(order.begin(), order.end(), h), order.end());
  } else {
    if (o->widget) {
      if (Fl_Group* g = o->widget->parent()) g->remove(o->widget);
      Fl::delete_widget(o->widget);
    }
    if (Object* p = findObject(o->parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), h), c.end());
      if (o->type != Type::Root) sync(*p);
    }
    // A figure that remembered this object as current forgets it.
  }
  st.objects.erase(h);
}

}  // namespace

}  // namespace rt::gfx

namespace rt {

using namespace gfx;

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

bool isHandle(double h) { return findObject(h) != nullptr; }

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

void drawnow() {
  if (!state().displayOpen) return;
  Fl::check();
  Fl::flush();
  rethrowPending();
}

void uiwait(double fig) {
  Object* f = findObject(fig);
  if (!f || f->type != Type::Figure) return;
  rethrowPending();
  int resumed = 0;
  f->waits.push_back(&resumed);
  while (!resumed && !state().pendingError) {
    Fl::wait(0.25);
  }
  if (Object* still = findObject(fig)) {
    auto& w = still->waits;
    w.erase(std::remove(w.begin(), w.end(), &resumed), w.end());
  }
  rethrowPending();
}

void uiresume(double fig) {
  Object* f = findObject(fig);
  if (!f || f->type != Type::Figure || f->waits.empty()) return;
  *f->waits.back() = 1;
}

void detail::deleteAllFigures() {
  std::vector<double> figs;
  for (auto& [h, o] : state().objects) {
    if (o->type == Type::Figure) figs.push_back(h);
  }
  for (double h : figs) destroy(h);
  if (state().displayOpen) Fl::check();
  state().pendingError = nullptr;
}

}  // namespace rt
