/*
 * Finds the loading program's function table by its exported name on first use and hands the same
 * table to each later call.
 */
#include "standin_runtime.h"

#include <windows.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

const RuntimeTable& hostRuntime() {
  static const RuntimeTable* const table = [] {
    // A null module name means the process's executable, not this DLL, so the getter must be
    // exported there.
    FARPROC symbol = GetProcAddress(GetModuleHandleW(nullptr), kRuntimeTableSymbol);
    const RuntimeTable* found =
        symbol == nullptr ? nullptr : std::bit_cast<RuntimeTableGetter>(symbol)();
    if (found == nullptr || found->version != kRuntimeTableVersion ||
        found->size != sizeof(RuntimeTable)) {
      std::fprintf(stderr,
                   "test runtime: the program that loaded it exports no matching %s "
                   "(version %u)\n",
                   kRuntimeTableSymbol, static_cast<unsigned>(kRuntimeTableVersion));
      std::abort();
    }
    return found;
  }();
  return *table;
}
