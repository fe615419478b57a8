#include "window/status_window.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "window/display.h"

namespace remcalc {
namespace {

// Label sizes tried, largest first, until the label's text fits its box on
// one line; a text that fits at none is wrapped at the smallest.
constexpr int kLargestLabelSize = 11;
constexpr int kSmallestLabelSize = 8;

// Texts come from the host's files and are shown as written: FLTK's normal
// label reads "@..." as a symbol code, this one never does.
constexpr Fl_Labeltype kPlainLabel = FL_FREE_LABELTYPE;

void drawPlainLabel(const Fl_Label* label, int x, int y, int w, int h,
                    Fl_Align align) {
  fl_font(label->font, label->size);
  fl_color(label->color);
  fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

void measurePlainLabel(const Fl_Label* label, int& w, int& h) {
  fl_font(label->font, label->size);
  fl_measure(label->value, w, h, 0);
}

std::function<void(const std::string&)>& problemSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// Set once the windowing library has given up on the display: nothing may
// touch it again, not even to hide or destroy the window.
bool displayLost = false;

// The library's printf-style message, handed to the sink.
std::string report(const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (problemSink()) problemSink()(text);
  return text;
}

void reportProblem(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

// In place of the library's own, which ends the process (after a message
// box that waits for the user, on Windows): the failure becomes the failing
// step's, thrown out of the call into the library that met it.
void giveUpOnTheDisplay(const char* format, ...) {
  displayLost = true;
  va_list args;
  va_start(args, format);
  const std::string text = report(format, args);
  va_end(args);
  throw std::runtime_error("the window system failed: " + text);
}

class Form1 : public Fl_Window {
 public:
  Form1(int w, int h, const char* caption) : Fl_Window(w, h, caption) {}
  void draw() override {
    Fl_Window::draw();
    painted = true;
  }
  bool painted = false;
};

}  // namespace

struct StatusWindow::Widgets {
  Form1 form1{kWidth, kHeight, kCaption};
  Fl_Box* label1 = nullptr;
  // Pixels per pixel at 96 dots per inch, from the display when shown.
  double scale = 1.0;
  int scaled(int pixels) const {
    return static_cast<int>(pixels * scale + 0.5);
  }
};

StatusWindow::StatusWindow() : widgets_(std::make_unique<Widgets>()) {
  Fl::set_labeltype(kPlainLabel, drawPlainLabel, measurePlainLabel);
  Form1& form = widgets_->form1;
  form.begin();
  widgets_->label1 =
      new Fl_Box(kLabelX, kLabelY, kLabelWidth, kLabelHeight, kLabel);
  widgets_->label1->labeltype(kPlainLabel);
  widgets_->label1->labelsize(kLargestLabelSize);
  widgets_->label1->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP |
                          FL_ALIGN_CLIP);
  form.end();
}

StatusWindow::~StatusWindow() {
  if (displayLost) {
    // Destroying the widgets would talk to the lost display; the process
    // is about to end and takes them with it. They stay reachable from here
    // until then, abandoned on purpose rather than leaked.
    static auto* abandoned = new std::vector<Widgets*>;
    abandoned->push_back(widgets_.release());
    return;
  }
  if (displayIsOpen()) widgets_->form1.hide();
}

void StatusWindow::setCaption(const std::string& caption) {
  widgets_->form1.copy_label(caption.c_str());
}

void StatusWindow::setLabel(const std::string& label) {
  widgets_->label1->copy_label(label.c_str());
}

std::string StatusWindow::caption() const {
  const char* text = widgets_->form1.label();
  return text ? text : "";
}

std::string StatusWindow::label() const {
  const char* text = widgets_->label1->label();
  return text ? text : "";
}

bool StatusWindow::painted() const { return widgets_->form1.painted; }

int StatusWindow::labelSize() const { return widgets_->label1->labelsize(); }

void StatusWindow::fitLabel() {
  const Widgets& at = *widgets_;
  Fl_Box& label = *widgets_->label1;
  const char* text = label.label() ? label.label() : "";
  const int width = at.scaled(kLabelWidth), lineHeight = at.scaled(kLabelHeight);
  int size = at.scaled(kLargestLabelSize);
  for (; size > at.scaled(kSmallestLabelSize); --size) {
    int w = 0, h = 0;
    fl_font(label.labelfont(), size);
    fl_measure(text, w, h, 0);
    if (w <= width && h <= lineHeight) break;
  }
  label.labelsize(size);
  // Wrapped, a long text takes the window's height below the label's line
  // rather than being cut off at it.
  int w = width, h = 0;
  fl_font(label.labelfont(), size);
  fl_measure(text, w, h, 0);
  const int height =
      h > lineHeight ? at.scaled(kHeight) - at.scaled(kLabelY) : lineHeight;
  label.resize(at.scaled(kLabelX), at.scaled(kLabelY), width, height);
}

void StatusWindow::show() {
  openDisplay();
  widgets_->scale = displayScale();
  Form1& form = widgets_->form1;
  form.size(widgets_->scaled(kWidth), widgets_->scaled(kHeight));
  fitLabel();
  form.show();
  setLegacyTitle(form, caption());
  Fl::flush();
  for (int i = 0; i < 100 && !form.painted; ++i) Fl::wait(0.01);
  Fl::flush();
  syncDisplay();
}

void StatusWindow::reportProblemsTo(
    std::function<void(const std::string&)> sink) {
  problemSink() = std::move(sink);
  Fl::warning = reportProblem;
  Fl::error = reportProblem;
  Fl::fatal = giveUpOnTheDisplay;
}

}  // namespace remcalc
