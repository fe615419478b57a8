// The table through which the test runtime's libmx.dll and libmex.dll
// (runtime_standin_windows.cpp) reach the embedded host of the program that
// loaded them: one entry per function of the runtime's C interface
// (runtime_api.h), with the same types and the same meaning. The program
// exports a getter for it under the plain name kRuntimeTableSymbol
// (module_library_windows.cpp).
//
// The entries behave as the host runtime does, over the embedded host's
// arrays and call scope:
//   - sizes and counts are int (a count beyond INT_MAX reads as INT_MAX);
//   - mxCalloc and mxCreateDoubleMatrix give null when the call cannot
//     have the memory (CallOptions::allocationLimit, a size that overflows,
//     a failing allocation, a negative size);
//   - class tests give 1 or 0;
//   - mexErrMsgTxt leaves the call by longjmp (the modules of that runtime
//     are registered with ErrorReport::kJump); nothing thrown inside the
//     host ever leaves an entry.
#ifndef OROVELA_EXTENSIONS_HOST_RUNTIME_TABLE_H_
#define OROVELA_EXTENSIONS_HOST_RUNTIME_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "mex.h"

// Bumped whenever an entry is added, removed or changes its type.
inline constexpr std::uint32_t kRuntimeTableVersion = 1;
inline constexpr const char* kRuntimeTableSymbol = "orovela_mexhost_runtime";

struct RuntimeTable {
  std::uint32_t version;  // kRuntimeTableVersion
  std::uint32_t size;     // sizeof(RuntimeTable)
  int (*getM)(const mxArray*);
  int (*getN)(const mxArray*);
  int (*getNumberOfElements)(const mxArray*);
  double* (*getPr)(const mxArray*);
  void* (*getData)(const mxArray*);
  mxArray* (*createDoubleMatrix)(int, int, mxComplexity);
  void (*setM)(mxArray*, int);
  unsigned char (*isChar)(const mxArray*);
  unsigned char (*isUint8)(const mxArray*);
  unsigned char (*isDouble)(const mxArray*);
  unsigned char (*isComplex)(const mxArray*);
  int (*getString)(const mxArray*, char*, int);
  void* (*calloc)(std::size_t, std::size_t);
  void (*free)(void*);
  void (*errMsgTxt)(const char*);  // does not return
  void (*warnMsgTxt)(const char*);
};

// What the program exports under kRuntimeTableSymbol.
using RuntimeTableGetter = const RuntimeTable* (*)();

namespace orovela::mexhost {

// The embedded host's table (runtime_table.cpp).
const RuntimeTable* runtimeTable();

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_RUNTIME_TABLE_H_
