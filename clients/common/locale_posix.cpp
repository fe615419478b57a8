#include "common/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <locale.h>

namespace remcalc {

char userDecimalSeparator() {
  if (std::setlocale(LC_ALL, "") == nullptr) return '.';
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr ||
      std::strlen(conv->decimal_point) != 1) {
    return '.';
  }
  return conv->decimal_point[0];
}

double strtodClassic(const char* text, char** end) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text, end, c);
}

}  // namespace remcalc
