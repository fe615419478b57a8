// The test runtime: our own libmx.dll and libmex.dll, standing in for the
// host runtime's libraries of the same names when the embedded host loads a
// Windows module file. They export the C interface of runtime_api.h by the
// names of libmx.def and libmex.def, and forward every call to the table of
// the program that loaded them (runtime_table.h), found by name in that
// program's export table. They never ship.
#ifndef OROVELA_EXTENSIONS_HOST_STANDIN_STANDIN_RUNTIME_H_
#define OROVELA_EXTENSIONS_HOST_STANDIN_STANDIN_RUNTIME_H_

#include "runtime_table.h"

// The loading program's table. A program without one, or with one of
// another version, cannot serve the module: that is a build mistake,
// reported on standard error before the process aborts.
const RuntimeTable& hostRuntime();

#endif  // OROVELA_EXTENSIONS_HOST_STANDIN_STANDIN_RUNTIME_H_
