/*
 * Converts text between a single-byte code page and UTF-8, one code point at a time. Decoding
 * indexes the 128-entry upper half directly and writes each character with appendUtf8; encoding
 * checks each UTF-8 sequence and searches the same table in reverse through byteFor. Bytes below
 * 0x80 bypass the table both ways.
 */
#include "common/codepage.h"

#include <cstdint>
#include <utility>

namespace remcalc {
namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the five it leaves undefined keep
// their value. From 0xA0 on it is Latin-1.
constexpr char32_t kWindows1252Controls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

CodePage::HighHalf windows1252High() {
  CodePage::HighHalf high{};
  for (std::size_t i = 0; i < high.size(); ++i) {
    // Index 32 is byte 0xA0, and from there byte and code point are equal.
    high[i] = i < 32 ? kWindows1252Controls[i] : static_cast<char32_t>(0x80 + i);
  }
  return high;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

CodePage::CodePage() : CodePage("windows-1252", windows1252High()) {}

CodePage::CodePage(std::string name, const HighHalf& high)
    : name_(std::move(name)), high_(high) {}

const CodePage& CodePage::windows1252() {
  static const CodePage page;
  return page;
}

char CodePage::byteFor(char32_t c) const {
  if (c < 0x80) return static_cast<char>(c);
  // The first match wins: if a table gave two bytes the same character, the higher one would come
  // back as the lower.
  for (std::size_t i = 0; i < high_.size(); ++i) {
    if (high_[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string CodePage::toUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Where char is signed, 0xE1 would be negative and index outside the table without this cast.
    const auto b = static_cast<unsigned char>(ch);
    appendUtf8(out, b < 0x80 ? char32_t{b} : high_[b - 0x80]);
  }
  return out;
}

std::string CodePage::fromUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Length 0 marks a byte that cannot start a sequence: a stray continuation byte, 0xC0, 0xC1,
    // or 0xF5 and above.
    std::size_t length = b >= 0xF0 && b < 0xF5   ? 4
                         : b >= 0xE0 && b < 0xF0 ? 3
                         : b >= 0xC2 && b < 0xE0 ? 2
                                                 : 0;
    char32_t c = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      // Each continuation byte adds six bits: C3 A1 starts as 0x03 and becomes 0x03 << 6 | 0x21 =
      // 0xE1.
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are invalid.
    if (valid && ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
                  (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)) {
      valid = false;
    }
    if (!valid) {
      out += '?';
      // Only one byte is skipped, so a valid character right after a broken lead survives: E2 41
      // gives "?A".
      ++i;
      continue;
    }
    out += byteFor(c);
    i += length;
  }
  return out;
}

}  // namespace remcalc
