// The table through which a module file reaches the embedded host.
//
// A module built into a program (<name>_embedded) calls the host's mx* and
// mex* functions directly. A module file (<name>_module, a shared library
// loaded with loadModule) carries module_imports.cpp instead: its mx* and
// mex* functions forward through this table, which the program that loads
// it exports under the plain name kHostInterfaceSymbol. A Windows DLL cannot
// leave the host's functions unresolved until it is loaded, as a POSIX
// shared object can, and going through one exported table keeps both
// platforms alike and the module's own exports down to mexFunction.
//
// The error report is passed through unchanged: it throws out of the
// host's function, through the module's frames, back into the host's
// call(), so the module and the host must share one C++ runtime ABI (the
// same compiler), as they do when built in one tree.
#ifndef OROVELA_EXTENSIONS_HOST_HOST_INTERFACE_H_
#define OROVELA_EXTENSIONS_HOST_HOST_INTERFACE_H_

#include <cstdint>

#include "mex.h"

// Bumped whenever an entry is added, removed or changes its type.
inline constexpr std::uint32_t kHostInterfaceVersion = 1;
inline constexpr const char* kHostInterfaceSymbol = "orovela_mexhost_interface";

struct MexHostInterface {
  std::uint32_t version;  // kHostInterfaceVersion
  std::uint32_t size;     // sizeof(MexHostInterface)
  mwSize (*getM)(const mxArray*);
  mwSize (*getN)(const mxArray*);
  mwSize (*getNumberOfElements)(const mxArray*);
  double* (*getPr)(const mxArray*);
  void* (*getData)(const mxArray*);
  mxArray* (*createDoubleMatrix)(mwSize, mwSize, mxComplexity);
  void (*setM)(mxArray*, mwSize);
  bool (*isChar)(const mxArray*);
  bool (*isUint8)(const mxArray*);
  bool (*isDouble)(const mxArray*);
  bool (*isComplex)(const mxArray*);
  int (*getString)(const mxArray*, char*, mwSize);
  void* (*calloc)(mwSize, mwSize);
  void (*free)(void*);
  void (*errMsgTxt)(const char*);  // does not return
  void (*warnMsgTxt)(const char*);
};

// What the program exports under kHostInterfaceSymbol.
using HostInterfaceGetter = const MexHostInterface* (*)();

#endif  // OROVELA_EXTENSIONS_HOST_HOST_INTERFACE_H_
