#include "common/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <locale.h>

namespace remcalc {

char userDecimalSeparator(const CodePage& codePage) {
  if (std::setlocale(LC_ALL, "") == nullptr) return '.';
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr) return '.';
  // One byte is already a byte of the code page: ASCII, or a byte of the
  // locale's own 8-bit character set. A longer one is UTF-8.
  std::string separator = conv->decimal_point;
  if (separator.size() != 1) separator = codePage.fromUtf8(separator);
  if (separator.size() != 1 || separator[0] == '?' || separator[0] == '\0')
    return '.';
  return separator[0];
}

double strtodClassic(const char* text, char** end) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text, end, c);
}

}  // namespace remcalc
