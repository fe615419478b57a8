// How a module file finds the table of the program that loaded it, per
// platform: host_lookup_posix.cpp (dlsym on the global scope) and
// host_lookup_windows.cpp (GetProcAddress on the program's module).
#ifndef OROVELA_EXTENSIONS_HOST_HOST_LOOKUP_H_
#define OROVELA_EXTENSIONS_HOST_HOST_LOOKUP_H_

#include "host_interface.h"

// The getter the program exports under kHostInterfaceSymbol, or null when
// the module was loaded by a program that exports none.
HostInterfaceGetter findHostInterfaceGetter();

#endif  // OROVELA_EXTENSIONS_HOST_HOST_LOOKUP_H_
