// loadModule and the host's table for POSIX module files, whose calls
// throw the host's failures and reports through them as the host's own
// functions do.
#include "host_interface.h"
#include "mex_host.h"
#include "module_library.h"

namespace orovela::mexhost {

const MexHostInterface* hostInterfaceTable() {
  static const MexHostInterface table = {
      kHostInterfaceVersion,
      sizeof(MexHostInterface),
      &mxGetM,
      &mxGetN,
      &mxGetNumberOfElements,
      &mxGetPr,
      &mxGetData,
      &mxCreateDoubleMatrix,
      &mxSetM,
      &mxIsChar,
      &mxIsUint8,
      &mxIsDouble,
      &mxIsComplex,
      &mxGetString,
      &mxCalloc,
      &mxFree,
      &mexErrMsgTxt,
      &mexWarnMsgTxt,
  };
  return &table;
}

bool loadModule(std::string_view name, const std::string& path,
                std::string& error) {
  std::string reason;
  ModuleEntry entry = openModuleLibrary(path, reason);
  if (entry == nullptr) {
    error = "cannot load module " + std::string(name) + " from " + path +
            ": " + reason;
    return false;
  }
  registerModule(name, entry, kModuleFileErrorReport);
  return true;
}

}  // namespace orovela::mexhost
