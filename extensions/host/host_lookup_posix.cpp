/*
 * Resolves the getter by name at run time, so the module links without it.
 */
#include <dlfcn.h>

#include <bit>

#include "host_lookup.h"

HostInterfaceGetter findHostInterfaceGetter() {
  void* symbol = dlsym(RTLD_DEFAULT, kHostInterfaceSymbol);
  return symbol == nullptr ? nullptr : std::bit_cast<HostInterfaceGetter>(symbol);
}
