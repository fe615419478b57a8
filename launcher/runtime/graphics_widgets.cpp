// The FLTK side of the graphics objects: the figure windows and the
// controls' widgets, the drawing of axes, images and text objects, and
// bringing the widgets up to date from the object tree.

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display.h"
#include "graphics_internal.h"
#include "runtime.h"

namespace rt::gfx {

namespace {

// Channels run from 0 to 1 and are clamped before scaling, so 0.5 becomes 128 and 1.7 becomes 255.
// A value with fewer than three elements gives black.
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

// --- widgets ----------------------------------------------------------------------

void drawLines(Object& o, int x, int y, int w, int h, Fl_Align vertical) {
  std::vector<std::string> lines = linesOf(o.prop("String"));
  useFont(o);
  fl_color(flColor(o.prop("ForegroundColor")));
  int lh = fl_height();
  int total = lh * static_cast<int>(lines.size());
  // Two lines of 15 pixels in a box 40 high start 5 below its top. If the text is taller than the
  // box, the start lies above it and both ends are clipped.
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
  // The widget keeps the object's handle, not its address, and looks it up at each use, so an
  // object that is gone makes it do nothing. The 1 by 1 box lasts until syncControl places the
  // widget.
  ButtonWidget(double h) : Fl_Button(0, 0, 1, 1), handle_(h) {
    // Fl_Button sets this flag itself; without clearing it, an '&' in a label could define a
    // shortcut key.
    clear_flag(SHORTCUT_LABEL);
    callback(&ButtonWidget::clicked, this);
  }
  int handle(int event) override {
    if (event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP) {
      // Returning 0 leaves the key unused, and FLTK then offers it to the parent, where
      // FigureWindow handles it.
      return 0;
    }
    if (event == FL_PUSH) {
      if (Object* o = findObject(handle_)) makeCurrent(figureOf(*o).handle);
    }
    return Fl_Button::handle(event);
  }
  void draw() override {
    Object* o = findObject(handle_);
    if (!o) return;
    draw_box(value() ? FL_DOWN_BOX : FL_UP_BOX, color());
    drawLines(*o, x(), y(), w(), h(), FL_ALIGN_CENTER);
    if (Fl::focus() == this) draw_focus();
  }

 private:
  // The current object and figure are set before the callback runs, so the program's code finds
  // them up to date. The callback comes last, and nothing here uses the object or the widget after
  // it.
  static void clicked(Fl_Widget*, void* self) {
    double h = static_cast<ButtonWidget*>(self)->handle_;
    Object* o = findObject(h);
    if (!o) return;
    Object& fig = figureOf(*o);
    fig.currentObject = h;
    makeCurrent(fig.handle);
    runCallback(o->str("Callback"), h, fig.handle);
  }
  double handle_;
};

// A text control: its lines from the top, on its background colour.
class TextWidget : public Fl_Widget {
 public:
  // Handles no events itself, so a click on the text is left to the window.
  TextWidget(double h) : Fl_Widget(0, 0, 1, 1), handle_(h) {}
  void draw() override {
    Object* o = findObject(handle_);
    if (!o) return;
    fl_color(color());
    // The whole box is filled first, which erases the lines of an earlier String.
    fl_rectf(x(), y(), w(), h());
    drawLines(*o, x(), y(), w(), h(), FL_ALIGN_TOP);
  }

 private:
  double handle_;
};

class FigureWindow : public Fl_Double_Window {
 public:
  explicit FigureWindow(double h) : Fl_Double_Window(1, 1), handle_(h) {
    // Constructing a window makes it FLTK's current group. This ends that, so that widgets made
    // later join a window only through the explicit add in createWidget.
    end();
    // FLTK then does not scale the children when the window changes size; their places come from
    // syncControl alone.
    resizable(nullptr);
    callback(&FigureWindow::closeRequested, this);
  }
  int handle(int event) override {
    switch (event) {
      case FL_KEYBOARD:
      case FL_SHORTCUT:
        keyPressed();
        // Keys stop here. If they were reported as unused, FLTK would by default answer Escape by
        // running the window's close callback.
        return 1;
      case FL_FOCUS:
      case FL_PUSH:
        // The figure becomes current, and the event still goes on to the base class, which passes
        // clicks to the controls.
        makeCurrent(handle_);
        break;
      default:
        break;
    }
    return Fl_Double_Window::handle(event);
  }
  void draw() override;

 private:
  // Stores the key as CurrentCharacter and then runs KeyPressFcn, in that order so that the
  // callback can read it. The named keys get fixed control characters whatever text the event
  // carries. A key without text, such as an arrow, stores an empty string and still runs the
  // callback.
  void keyPressed() {
    Object* fig = findObject(handle_);
    if (!fig) return;
    std::string ch;
    int key = Fl::event_key();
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
      // A sequence that claims more bytes than the event holds is cut to its first byte, so the
      // read stays within the text.
      if (len < 1 || len > Fl::event_length()) len = 1;
      ch.assign(t, static_cast<std::size_t>(len));
    }
    makeCurrent(handle_);
    fig->prop("CurrentCharacter") = Value(ch);
    runCallback(fig->str("KeyPressFcn"), handle_, handle_);
  }
  // Takes the place of FLTK's default, which hides the window. Closing only runs CloseRequestFcn,
  // and what happens to the window is up to that code.
  static void closeRequested(Fl_Widget*, void* self) {
    double h = static_cast<FigureWindow*>(self)->handle_;
    Object* fig = findObject(h);
    if (!fig) return;
    runCallback(fig->str("CloseRequestFcn"), h, h);
  }
  double handle_;
};

// Paints each element of CData as a filled rectangle centred on its data coordinates, coloured
// through the figure's Colormap. winH turns heights measured from the bottom into FLTK's, measured
// from the top.
void drawImage(Object& img, const Rect& box, int winH) {
  const Value& cdata = img.prop("CData");
  if (!cdata.isReal() || cdata.isEmpty()) return;
  Object& ax = object(img.parent);
  Object& fig = figureOf(img);
  const Value& map = fig.prop("Colormap");
  std::size_t mapRows = map.rows();
  std::size_t rows = cdata.rows(), cols = cdata.cols();
  Value xd = get(img.handle, "XData"), yd = get(img.handle, "YData");
  double x1 = xd.at(0), x2 = xd.at(xd.numel() - 1);
  double y1 = yd.at(0), y2 = yd.at(yd.numel() - 1);
  // Only the first and last XData count, as the centres of the outer columns: 1 and 3 over three
  // columns give a step of 1, and the first cell spans 0.5 to 1.5. A single column is one data
  // unit wide.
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
  // With limits 0 to 10, a box at 50 that is 200 high and a window 300 high, y = 2 lands on row
  // 210, or on row 90 when the axis is reversed.
  auto wy = [&](double y) {
    double f = (y - yl[0]) / (yl[1] - yl[0]);
    if (yrev) f = 1 - f;
    return winH - (box.y + f * box.h);
  };
  // The outer cells reach half a step past their centres, and the limits may show just part of the
  // image, so drawing is clipped to the axes box.
  fl_push_clip(static_cast<int>(std::lround(box.x)),
               static_cast<int>(std::lround(winH - box.y - box.h)),
               static_cast<int>(std::lround(box.w)),
               static_cast<int>(std::lround(box.h)));
  for (std::size_t j = 0; j < cols; ++j) {
    double cx = x1 + j * dx;
    // Both edges are rounded from the cell's borders, so neighbours share an edge and leave no
    // gaps. A reversed axis or descending XData swaps the edges, hence the minimum and maximum.
    int left = static_cast<int>(std::lround(std::min(wx(cx - dx / 2), wx(cx + dx / 2))));
    int right = static_cast<int>(std::lround(std::max(wx(cx - dx / 2), wx(cx + dx / 2))));
    for (std::size_t i = 0; i < rows; ++i) {
      double cy = y1 + i * dy;
      int top = static_cast<int>(std::lround(std::min(wy(cy - dy / 2), wy(cy + dy / 2))));
      int bottom = static_cast<int>(std::lround(std::max(wy(cy - dy / 2), wy(cy + dy / 2))));
      if (mapRows == 0) continue;
      // Elements are stored column by column.
      double idx = cdata.at(i + j * rows);
      // Values are 1-based rows of the map. With 64 rows, 0 gives row 1 and 300 gives row 64; NaN
      // and both infinities give row 1. Clamping comes before the cast, as a negative number has
      // no unsigned equivalent.
      std::size_t k = std::isfinite(idx)
                          ? static_cast<std::size_t>(std::clamp(
                                std::floor(idx), 1.0, static_cast<double>(mapRows)))
                          : 1;
      --k;
      const auto& m = map.reals();
      // The map is stored by columns too, all reds, then greens, then blues: with 64 rows, k = 5
      // reads elements 5, 69 and 133.
      fl_color(flColor(Value::row({m[k], m[k + mapRows], m[k + 2 * mapRows]})));
      // A cell smaller than a pixel is still drawn one pixel wide and high.
      fl_rectf(left, top, std::max(1, right - left), std::max(1, bottom - top));
    }
  }
  fl_pop_clip();
}

// Places the block of lines around the anchor point by VerticalAlignment, then each line on its
// own by HorizontalAlignment. No background is painted, so whatever lies beneath shows through.
void drawText(Object& t, int winH) {
  if (t.str("Visible") != "on") return;
  std::vector<std::string> lines = linesOf(t.prop("String"));
  if (lines.empty()) return;
  Rect anchor = pixelRect(t);
  useFont(t);
  fl_color(flColor(t.prop("Color")));
  int lh = fl_height();
  int total = lh * static_cast<int>(lines.size());
  double ax = anchor.x, ay = winH - anchor.y;  // FLTK coordinates
  const std::string& va = t.str("VerticalAlignment");
  double top;
  if (va == "top" || va == "cap") {
    top = ay;
  } else if (va == "middle") {
    top = ay - total / 2.0;
  } else if (va == "baseline") {
    // Puts the last line's baseline on the anchor. With ay = 100, two lines of 15 and a descent of
    // 3, top is 73 and the baselines are 85 and 100.
    top = ay - total + fl_descent();
  } else {  // bottom
    top = ay - total;
  }
  const std::string& ha = t.str("HorizontalAlignment");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double w = fl_width(lines[i].c_str());
    double left = ha == "right" ? ax - w : ha == "center" ? ax - w / 2 : ax;
    int baseline = static_cast<int>(std::lround(top + (i + 1) * lh - fl_descent()));
    fl_draw(lines[i].c_str(), static_cast<int>(std::lround(left)), baseline);
  }
}

// Paints from back to front: the figure's colour, then for each axes its box, its images and its
// texts. Later axes cover earlier ones.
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
    // Visible governs only the box and its frame; the children of hidden axes are still drawn by
    // their own setting.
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
    // A second pass puts the texts above the images whatever the order of the children.
    for (double g : ax->children) {
      Object* o = findObject(g);
      if (o && o->type == Type::Text) drawText(*o, winH);
    }
  }
  // The controls come last, or the background fill would cover them.
  draw_children();
}

// --- keeping the widgets up to date --------------------------------------------------

FigureWindow* windowOf(Object& fig) {
  return static_cast<FigureWindow*>(fig.widget);
}

// Handle 3 with the name "Plot" gives "Figure 3: Plot", and without a name "Figure 3". A
// fractional handle such as 2.5, or NumberTitle switched off, gives the bare name.
std::string windowTitle(Object& fig) {
  const std::string& name = fig.str("Name");
  if (fig.str("NumberTitle") != "on" || fig.handle != std::floor(fig.handle)) {
    return name;
  }
  std::string t = "Figure " + std::to_string(static_cast<long long>(fig.handle));
  if (!name.empty()) t += ": " + name;
  return t;
}

// Positions are counted from the bottom of the figure: in a window 300 high, a control at 20 with
// height 30 gets its top at 250. The height is read from the window, so the window must have its
// new size first.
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
  // FLTK does not know of changes to the object's text or font, so a redraw is always requested.
  w->redraw();
}

// Brings the window into line with the object: geometry, title, controls, then modality and
// visibility. The controls follow the resize because syncControl reads the window's height.
void syncFigure(Object& fig) {
  FigureWindow* win = windowOf(fig);
  if (!win) return;
  Rect r = pixelRect(fig);
  Rect screen = screenPixels();
  int w = std::max(1, static_cast<int>(std::lround(r.w)));
  int h = std::max(1, static_cast<int>(std::lround(r.h)));
  int x = static_cast<int>(std::lround(r.x));
  // The screen is counted from the bottom as well: height 1080, y = 100 and a window 400 high give
  // a top of 580.
  int y = static_cast<int>(std::lround(screen.h - r.y)) - h;
  if (win->x() != x || win->y() != y || win->w() != w || win->h() != h) {
    win->resize(x, y, w, h);
  }
  const std::string title = windowTitle(fig);
  // The label is copied because title ends with this function.
  win->copy_label(title.c_str());
  for (double ch : fig.children) {
    if (Object* c = findObject(ch); c && c->type == Type::UIControl) syncControl(*c);
  }
  bool modal = fig.str("WindowStyle") == "modal";
  bool visible = fig.str("Visible") == "on";
  if (visible) {
    // A window takes on its modality when it is shown, so a change hides it here and the show
    // below brings it back in the new mode.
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
  if (win->shown()) sys::setLegacyTitle(*win, title);
  win->redraw();
}

}  // namespace

// Only figures and controls get widgets; axes, images and texts are painted by FigureWindow::draw.
// For a control, parent must be a figure. The new widget has a placeholder size until sync runs.
void createWidget(Object& o, Object& parent) {
  if (o.type == Type::Figure) {
    o.widget = new FigureWindow(o.handle);
  } else if (o.type == Type::UIControl) {
    FigureWindow* win = windowOf(parent);
    Fl_Widget* w = o.str("Style") == "text"
                       ? static_cast<Fl_Widget*>(new TextWidget(o.handle))
                       : static_cast<Fl_Widget*>(new ButtonWidget(o.handle));
    // The window now owns the control's widget and deletes it when it is itself destroyed.
    win->add(w);
    o.widget = w;
  }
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
      // Objects without a widget of their own are refreshed by repainting the whole figure.
      if (FigureWindow* w = windowOf(figureOf(o))) w->redraw();
      return;
  }
}

}  // namespace rt::gfx
