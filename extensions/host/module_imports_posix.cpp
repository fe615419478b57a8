// The host interface of a module file (<name>_module): every function of
// mex.h forwards to the program that loaded the module, through the table
// that program exports (host_interface.h). The table is looked up at the
// module's first call into the host. A program without one, or with a
// table of another version, cannot run the module at all: that is a
// build mistake, reported on standard error before the process aborts.
#include <cstdio>
#include <cstdlib>

#include "host_interface.h"
#include "host_lookup.h"
#include "mex.h"

namespace {

const MexHostInterface& host() {
  static const MexHostInterface* const table = [] {
    HostInterfaceGetter getter = findHostInterfaceGetter();
    const MexHostInterface* found = getter == nullptr ? nullptr : getter();
    if (found == nullptr || found->version != kHostInterfaceVersion ||
        found->size != sizeof(MexHostInterface)) {
      std::fprintf(stderr,
                   "extension module: the program that loaded it exports no "
                   "matching %s (version %u)\n",
                   kHostInterfaceSymbol,
                   static_cast<unsigned>(kHostInterfaceVersion));
      std::abort();
    }
    return found;
  }();
  return *table;
}

}  // namespace

mwSize mxGetM(const mxArray* array) { return host().getM(array); }
mwSize mxGetN(const mxArray* array) { return host().getN(array); }
mwSize mxGetNumberOfElements(const mxArray* array) {
  return host().getNumberOfElements(array);
}
double* mxGetPr(const mxArray* array) { return host().getPr(array); }
void* mxGetData(const mxArray* array) { return host().getData(array); }
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return host().createDoubleMatrix(m, n, complexity);
}
void mxSetM(mxArray* array, mwSize m) { host().setM(array, m); }
bool mxIsChar(const mxArray* array) { return host().isChar(array); }
bool mxIsUint8(const mxArray* array) { return host().isUint8(array); }
bool mxIsDouble(const mxArray* array) { return host().isDouble(array); }
bool mxIsComplex(const mxArray* array) { return host().isComplex(array); }
int mxGetString(const mxArray* array, char* buf, mwSize buflen) {
  return host().getString(array, buf, buflen);
}
void* mxCalloc(mwSize count, mwSize size) { return host().calloc(count, size); }
void mxFree(void* block) { host().free(block); }

void mexErrMsgTxt(const char* message) {
  host().errMsgTxt(message);
  std::abort();  // the host's report throws; it never comes back here
}

void mexWarnMsgTxt(const char* message) { host().warnMsgTxt(message); }
