// The user's number conventions, as the platform keeps them.
#ifndef OROVELA_CLIENTS_COMMON_LOCALE_H_
#define OROVELA_CLIENTS_COMMON_LOCALE_H_

#include "common/codepage.h"

namespace remcalc {

// The decimal separator of the user's regional settings as one byte of the
// exchange files' code page `codePage`: on POSIX LC_NUMERIC's decimal point
// after setlocale(LC_ALL, ""), on Windows the user locale's (Control Panel,
// Region). A separator that is not one such byte, or settings that cannot
// be read, give '.'.
char userDecimalSeparator(const CodePage& codePage);

// strtod in the "C" locale, whatever locale the process has set.
double strtodClassic(const char* text, char** end);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_LOCALE_H_
