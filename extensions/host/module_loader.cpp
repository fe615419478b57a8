// loadModule and the host's table for module files.
#include "host_boundary.h"
#include "host_interface.h"
#include "mex_host.h"
#include "module_library.h"

namespace orovela::mexhost {
namespace {

// The host's functions that can fail, as a module file calls them: the
// failure is caught inside the host and reported at this boundary
// (host_boundary.h), the way the module's calls report.
mxArray* createDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  mxArray* array = nullptr;
  if (fails([&] { array = mxCreateDoubleMatrix(m, n, complexity); })) {
    mexErrMsgTxt(kOutOfMemoryMessage);
  }
  return array;
}

void setM(mxArray* array, mwSize m) {
  if (fails([&] { mxSetM(array, m); })) mexErrMsgTxt(kOutOfMemoryMessage);
}

void* calloc(mwSize count, mwSize size) {
  void* block = nullptr;
  if (fails([&] { block = mxCalloc(count, size); })) mexErrMsgTxt(kOutOfMemoryMessage);
  return block;
}

}  // namespace

const MexHostInterface* hostInterfaceTable() {
  static const MexHostInterface table = {
      kHostInterfaceVersion,
      sizeof(MexHostInterface),
      &mxGetM,
      &mxGetN,
      &mxGetNumberOfElements,
      &mxGetPr,
      &mxGetData,
      &createDoubleMatrix,
      &setM,
      &mxIsChar,
      &mxIsUint8,
      &mxIsDouble,
      &mxIsComplex,
      &mxGetString,
      &calloc,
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
