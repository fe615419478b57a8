/*
 * Builds the upper half of the ANSI code page by converting each byte from 0x80 to 0xFF on its
 * own.
 */
#include "common/system_code_page.h"

#include <windows.h>

#include <string>

namespace remcalc {

CodePage systemCodePage() {
  const UINT acp = GetACP();
  CPINFO info = {};
  // UTF-8 and the double-byte pages have a MaxCharSize above 1, so no table of single bytes could
  // describe them.
  if (acp == 1252 || !GetCPInfo(acp, &info) || info.MaxCharSize != 1) {
    return CodePage::windows1252();
  }
  CodePage::HighHalf high{};
  for (std::size_t i = 0; i < high.size(); ++i) {
    const char byte = static_cast<char>(0x80 + i);
    wchar_t unit = 0;
    // With MB_ERR_INVALID_CHARS an invalid byte gives 0 units instead of a substitute character.
    const int units =
        MultiByteToWideChar(acp, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1);
    // A byte the code page leaves undefined stands for itself.
    const bool defined = units == 1 && unit >= 0x80 &&
                         (unit < 0xD800 || unit >= 0xE000);
    high[i] = defined ? static_cast<char32_t>(unit)
                      : static_cast<char32_t>(0x80 + i);
  }
  return CodePage("windows-" + std::to_string(acp), high);
}

}  // namespace remcalc
