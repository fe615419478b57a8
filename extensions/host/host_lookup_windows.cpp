/*
 * Searches only the process's executable, so a getter exported by a DLL is not found.
 */
#include <windows.h>

#include <bit>

#include "host_lookup.h"

HostInterfaceGetter findHostInterfaceGetter() {
  FARPROC symbol = GetProcAddress(GetModuleHandleW(nullptr), kHostInterfaceSymbol);
  return symbol == nullptr ? nullptr : std::bit_cast<HostInterfaceGetter>(symbol);
}
