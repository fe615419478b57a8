// The properties each type of graphics object stores, units and positions,
// and get and set.

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "graphics_internal.h"
#include "runtime.h"

namespace rt::gfx {

namespace {

Value rgb(double r, double g, double b) { return Value::row({r, g, b}); }

Value grayColormap() {
  const std::size_t n = 64;
  std::vector<double> d(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    double v = static_cast<double>(i) / (n - 1);
    d[i] = d[i + n] = d[i + 2 * n] = v;
  }
  return Value::matrix(n, 3, std::move(d));
}

}  // namespace

#define RT_P(NAME, EXPR) {NAME, [] { return Value(EXPR); }}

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

namespace {

bool validUnits(Type t, const std::string& u) {
  static const char* const common[] = {"pixels", "points", "inches",
                                       "centimeters", "normalized"};
  for (const char* c : common) {
    if (u == c) return true;
  }
  return t == Type::Text && u == "data";
}

}  // namespace

Rect screenPixels() {
  ensureDisplay();
  return {0, 0, static_cast<double>(Fl::w()), static_cast<double>(Fl::h())};
}

// The size, in pixels, of the area the object's position is measured in.
Rect parentArea(Object& o) {
  if (o.type == Type::Figure) return screenPixels();
  Object& p = object(o.parent);
  Rect r = pixelRect(p);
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
  if (o.type != Type::Figure) {
    r.x += area.x;
    r.y += area.y;
  }
  return r;
}

namespace {

// Converts the object's stored position from units `from` to units `to`,
// keeping its place.
void convertPosition(Object& o, const std::string& from, const std::string& to) {
  if (from == to) return;
  Value& pos = o.prop("Position");
  std::vector<double> p = pos.reals();
  Rect area = parentArea(o);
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
  double kx = pixelsPer(from, area.w) / pixelsPer(to, area.w);
  double ky = pixelsPer(from, area.h) / pixelsPer(to, area.h);
  // Text positions are [x y] or [x y z]; z is not a length on the screen.
  std::size_t lengths = o.type == Type::Text ? 2 : 4;
  for (std::size_t i = 0; i < p.size() && i < lengths; ++i) {
    p[i] *= (i % 2 == 0) ? kx : ky;
  }
  pos = Value::row(std::move(p));
}

double fontPointsToUnits(double pt, const std::string& units, double h) {
  if (units == "points") return pt;
  double px = pt * dpi() / 72.0;
  if (units == "pixels") return px;
  if (units == "inches") return px / dpi();
  if (units == "centimeters") return px / dpi() * 2.54;
  if (units == "normalized") return h > 0 ? px / h : 0;
  throw RuntimeError("FontUnits \"" + units + "\" are not supported.");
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

}  // namespace

Value currentFigure() {
  for (double f : state().figureOrder) {
    if (Object* fig = findObject(f); fig && handleVisible(*fig)) return Value(f);
  }
  return Value();
}

}  // namespace rt::gfx

namespace rt {

using namespace gfx;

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
      if (u == "pixels") return Value::row({1, 1, s.w, s.h});
      if (u == "normalized") return Value::row({0, 0, 1, 1});
      double k = pixelsPer(u, 1);
      return Value::row({0, 0, s.w / k, s.h / k});
    }
    if (name == "currentfigure") return currentFigure();
    if (name == "callbackobject") return gcbo();
  }
  if (o.type == Type::Figure && name == "currentobject") {
    Object* c = findObject(o.currentObject);
    if (c && handleVisible(*c)) return Value(o.currentObject);
    return Value();
  }
  if (o.type == Type::UIControl && name == "extent") {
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

void set(double h, std::string_view property, const Value& value) {
  Object& o = object(h);
  setProperty(o, property, value);
  sync(o);
}

void set(double h, const Props& props) {
  Object& o = object(h);
  for (const auto& [n, v] : props) setProperty(o, n, v);
  sync(o);
}

}  // namespace rt

namespace rt::gfx {

void setProperty(Object& o, std::string_view rawName, const Value& rawValue) {
  std::string name = lower(rawName);
  if (name == "type" || name == "children" || name == "extent" ||
      name == "screensize" || name == "callbackobject") {
    throw RuntimeError(std::string("Attempt to modify a read-only ") +
                       typeName(o.type) + " property: '" +
                       std::string(rawName) + "'.");
  }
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
    if (o.type != Type::Root) convertPosition(o, o.str("Units"), v.text());
  } else if (canonical == "FontUnits") {
    checkChoice(o, canonical, v,
                {"points", "pixels", "inches", "centimeters", "normalized"});
  } else if (canonical == "FontSize") {
    double s = v.scalar();
    double ptPerUnit = fontPointsToUnits(1, o.str("FontUnits"), pixelRect(o).h);
    v = Value(ptPerUnit > 0 ? s / ptPerUnit : s);
  } else if (canonical == "Position") {
    std::size_t need = o.type == Type::Text ? 2 : 4;
    if (!v.isReal() || v.numel() < need || v.numel() > 4) {
      throw RuntimeError(std::string("Bad value for ") + typeName(o.type) +
                         " property: 'Position' (" + describe(rawValue) + ").");
    }
    v = Value::row(v.reals());
  } else if (canonical == "Style") {
    checkChoice(o, canonical, v, {"pushbutton", "text"});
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
    if (!v.isReal() || v.numel() != 2 || !(v.at(0) < v.at(1))) {
      throw RuntimeError("Bad value for axes property: '" + canonical +
                         "' (" + describe(rawValue) + ").");
    }
    v = Value::row(v.reals());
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
    if (ax.str("XLimMode") == "auto" && c.cols() > 0) {
      ax.prop("XLim") = Value::row({0.5, c.cols() + 0.5});
    }
    if (ax.str("YLimMode") == "auto" && c.rows() > 0) {
      ax.prop("YLim") = Value::row({0.5, c.rows() + 0.5});
    }
  }
}

}  // namespace rt::gfx
