// The system's default 8-bit code page, the one the host writes TXT.txt and
// TEMPORAL in and reads TEMPORAL back in.
#ifndef OROVELA_CLIENTS_COMMON_SYSTEM_CODE_PAGE_H_
#define OROVELA_CLIENTS_COMMON_SYSTEM_CODE_PAGE_H_

#include "common/codepage.h"

namespace remcalc {

// On Windows the ANSI code page (GetACP); on POSIX the character set of the
// environment's locale (LC_CTYPE after setlocale(LC_ALL, "")). Windows-1252
// where that is not a single-byte code page: a UTF-8 locale or ANSI code
// page, a 7-bit locale (C, POSIX), or a multi-byte one.
CodePage systemCodePage();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_SYSTEM_CODE_PAGE_H_
