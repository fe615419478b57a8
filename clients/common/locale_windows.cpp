#include "common/locale.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/windows_text.h"

namespace remcalc {

char userDecimalSeparator(const CodePage& codePage) {
  // LOCALE_NAME_USER_DEFAULT reads the user's own choice, including a
  // separator changed by hand in the regional settings.
  wchar_t separator[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL,
                                     separator, 8);
  // The length counts the terminating null: one character, then.
  if (length != 2) return '.';
  const std::string byte = codePage.fromUtf8(utf8FromWide({separator, 1}));
  if (byte.size() != 1 || byte[0] == '?' || byte[0] == '\0') return '.';
  return byte[0];
}

// The Windows build never changes the C runtime's locale (the separator
// comes from the user locale above), so strtod reads in the "C" locale.
// It is the MinGW runtime's own, correctly rounded conversion; the system
// runtime's _strtod_l misreads numbers with exponents of many digits.
double strtodClassic(const char* text, char** end) {
  return std::strtod(text, end);
}

}  // namespace remcalc
