// The boundary between the embedded host and a module file that calls it
// through a table (module_loader.cpp, runtime_table.cpp): the host's own
// failures throw inside the host, and nothing thrown may cross into the
// module's frames unless the module's error report throws too. A table
// entry runs the host's function through fails() and turns a failure into
// the module's way of seeing it, once nothing with a destructor is live.
#ifndef OROVELA_EXTENSIONS_HOST_HOST_BOUNDARY_H_
#define OROVELA_EXTENSIONS_HOST_HOST_BOUNDARY_H_

#include <new>

#include "mex_host.h"

namespace orovela::mexhost {

// Runs body(); true when it failed with the host's report or with
// std::bad_alloc.
template <typename Body>
bool fails(Body body) {
  try {
    body();
    return false;
  } catch (const CallAbandoned&) {
  } catch (const std::bad_alloc&) {
  }
  return true;
}

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_HOST_BOUNDARY_H_
