// UTF-16 and strict UTF-8 for MAT-file characters; see mat_check.h.

#include <cstdint>
#include <string_view>
#include <vector>

#include "mat_check.h"

namespace rt::detail {

void appendUtf16(std::vector<std::uint16_t>& out, std::uint32_t cp) {
  if (cp >= 0x10000) {
    // Subtracting 0x10000 leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, giving
    // 0xD83D then 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<std::uint16_t>(cp));
  }
}

// Appends to out without clearing it; on false, the units decoded before the bad sequence stay
// there. Empty input succeeds.
bool utf8ToUtf16(std::string_view s, std::vector<std::uint16_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    std::size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; len = 2; }
    else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; len = 4; }
    else return false;
    // Must precede the loop below, which reads s[i + k] unchecked.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0), surrogates and values past 0x10FFFF.
    // Two-byte forms need no such test, as lead C2 already gives at least 0x80.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    appendUtf16(out, cp);
    i += len;
  }
  return true;
}

}  // namespace rt::detail
