#include "badgewin.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <string>

#include "question_icon.h"

namespace helpboot {

namespace {

// The icon's pixels and image live for the whole run: FLTK copies the image
// into each window it is given to, but default_icon() keeps a copy too.
const Fl_RGB_Image& badgeImage() {
  static const std::vector<std::uint8_t> pixels = questionIconRgba(drawQuestionIcon());
  static const Fl_RGB_Image image(pixels.data(), IndexedIcon::kCols, IndexedIcon::kRows, 4);
  return image;
}

}  // namespace

std::vector<rt::Value> badgewin(int, const std::vector<rt::Value>& in) {
  const Fl_RGB_Image& image = badgeImage();
  Fl_Window::default_icon(&image);
  if (!in.empty() && in[0].isText()) {
    const std::string& title = in[0].text();
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
      if (w->label() != nullptr && title == w->label()) w->icon(&image);
  }
  return {rt::Value()};
}

}  // namespace helpboot
