// Fonts, the measurement of texts in them, and textwrap.

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics_internal.h"
#include "runtime.h"

namespace rt::gfx {

// --- fonts and texts ---------------------------------------------------------------

namespace {

// Matches FontName by substring, without regard to case, and the first branch that matches wins.
// "DejaVu Sans Mono" becomes Courier because of "mono", while "MS Sans Serif" stays Helvetica
// because "sans" cancels "serif". An unknown or empty name also stays Helvetica.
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
    // FLTK numbers the variants of a face in sequence, so weight and slant are added to it and can
    // both apply.
    face += FL_BOLD;
  }
  if (o.str("FontAngle") == "italic" || o.str("FontAngle") == "oblique") {
    face += FL_ITALIC;
  }
  return face;
}

int flFontSize(Object& o) {
  // Points are 1/72 inch: a FontSize of 10 at 96 dpi is 13.33 pixels, rounded to 13. The lower
  // bound keeps a tiny size from rounding to 0.
  double px = o.prop("FontSize").scalar() * dpi() / 72.0;
  return std::max(1, static_cast<int>(std::lround(px)));
}

}  // namespace

// Sets FLTK's one current font, which fl_width, fl_height and fl_descent read. It has to run for
// the right object before measure, fits or any drawing of its text.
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
    // Each number is taken as a character code, so 72 and 105 together give the one line "Hi".
    for (double d : v.reals()) s += static_cast<char>(static_cast<int>(d));
    lines.push_back(s);
  }
  return lines;
}

// Size in pixels of the lines in the current font.
std::pair<double, double> measure(const std::vector<std::string>& lines) {
  double w = 0;
  for (const auto& l : lines) w = std::max(w, fl_width(l.c_str()));
  // An empty list still counts as one line high, with width 0.
  double h = static_cast<double>(fl_height()) *
             static_cast<double>(std::max<std::size_t>(lines.size(), 1));
  return {w, h};
}

namespace {

// Byte length of the UTF-8 character that starts at s[i].
std::size_t charLen(const std::string& s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length. A stray continuation byte counts as one byte, and the minimum
  // below cuts a sequence that the end of the string interrupts, so a caller always advances and
  // never passes the end.
  std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

std::size_t charCount(const std::string& s) { return Value(s).cols(); }

// Both limits must hold: width in pixels of the current font, and columns in characters.
bool fits(const std::string& line, double width, int columns) {
  return fl_width(line.c_str()) <= width &&
         charCount(line) <= static_cast<std::size_t>(columns);
}

// Greedy wrapping: words join the current line while it fits. Runs of blanks become one space, and
// blanks at either end are dropped.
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
    // A blank paragraph still takes up one empty line.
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
        // The first character is taken even when it does not fit, so each pass shortens the word
        // and the loop ends.
        if (!piece.empty() && !fits(next, width, columns)) break;
        piece = next;
        cut += n;
      }
      out.push_back(piece);
      w = w.substr(cut);
      // With a negative width not even the empty string fits, so the loop condition alone would
      // not stop here.
      if (w.empty()) break;
    }
    line = w;
  }
  if (!line.empty()) out.push_back(line);
}

}  // namespace

}  // namespace rt::gfx

namespace rt {

using namespace gfx;

// Wraps to the control's present width and returns the lines with a position that keeps the
// control's corner and takes its size from the wrapped text. The font is set first because both
// wrapping and measuring depend on it.
Wrapped textwrap(double control, const Value& lines, int columns) {
  Object& c = object(control);
  if (c.type != Type::UIControl) {
    throw RuntimeError("textwrap needs a uicontrol.");
  }
  if (columns < 1) columns = 1;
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
  // The measured pixels go back into the control's Units: at 2 pixels per unit, a text 120 pixels
  // wide gives a width of 60.
  return {Value::cellColumn(std::move(cells)), {pos[0], pos[1], w / kx, h / ky}};
}

}  // namespace rt
