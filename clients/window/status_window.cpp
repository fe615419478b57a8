#include "window/status_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>
#include <stdexcept>

namespace remcalc {
namespace {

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
};

StatusWindow::StatusWindow() : widgets_(std::make_unique<Widgets>()) {
  Form1& form = widgets_->form1;
  form.begin();
  widgets_->label1 =
      new Fl_Box(kLabelX, kLabelY, kLabelWidth, kLabelHeight, kLabel);
  widgets_->label1->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP |
                          FL_ALIGN_CLIP);
  widgets_->label1->labelsize(11);
  form.end();
}

StatusWindow::~StatusWindow() {
  if (fl_display != nullptr) widgets_->form1.hide();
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

void StatusWindow::show() {
  if (fl_display == nullptr) {
    // FLTK's own opening ends the process when there is no display; open it
    // here and hand it over, so that a missing display is a plain failure.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
      throw std::runtime_error("no display: DISPLAY is not set");
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      throw std::runtime_error(std::string("cannot open display ") + name);
    }
    fl_open_display(display);
  }
  Form1& form = widgets_->form1;
  form.show();
  Fl::flush();
  for (int i = 0; i < 100 && !form.painted; ++i) Fl::wait(0.01);
  Fl::flush();
  XSync(fl_display, False);
}

}  // namespace remcalc
