/*
 * Builds the upper half of the locale's code page by converting each byte from 0x80 to 0xFF to
 * UTF-32 with iconv.
 */
#include "common/system_code_page.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>

namespace remcalc {

CodePage systemCodePage() {
  // setlocale comes first because MB_CUR_MAX and nl_langinfo both read the current locale, which
  // it changes for the whole process.
  if (std::setlocale(LC_ALL, "") == nullptr || MB_CUR_MAX != 1) {
    return CodePage::windows1252();
  }
  const std::string charset = nl_langinfo(CODESET);
  if (charset.empty() || charset == "ANSI_X3.4-1968" || charset == "ASCII") {
    return CodePage::windows1252();
  }
  iconv_t convert = iconv_open("UTF-32LE", charset.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) return CodePage::windows1252();
  CodePage::HighHalf high{};
  for (std::size_t i = 0; i < high.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char unit[4] = {};
    char* in = &byte;
    std::size_t inLeft = 1;
    char* out = reinterpret_cast<char*>(unit);
    std::size_t outLeft = sizeof unit;
    // Returns the converter to its initial state, so a byte that failed cannot affect the next.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    const bool converted =
        iconv(convert, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        outLeft == 0;
    // Joined byte by byte, so the host's byte order does not matter: in ISO-8859-15, 0xA4 gives AC
    // 20 00 00, hence U+20AC.
    const char32_t c = static_cast<char32_t>(unit[0]) |
                       static_cast<char32_t>(unit[1]) << 8 |
                       static_cast<char32_t>(unit[2]) << 16 |
                       static_cast<char32_t>(unit[3]) << 24;
    // A byte the character set leaves undefined stands for itself.
    high[i] = converted && c >= 0x80 ? c : static_cast<char32_t>(0x80 + i);
  }
  iconv_close(convert);
  return CodePage(charset, high);
}

}  // namespace remcalc
