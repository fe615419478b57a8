// The host interface of a Windows module file (<name>_module): mex.h's
// functions over the C interface of the host runtime's libmx.dll and
// libmex.dll (runtime_api.h), which the module imports by name. The
// runtime's sizes are 32-bit int and its class tests one-byte booleans.
// When the runtime has no memory for a block or an array it gives null;
// that is raised here as std::bad_alloc, which the module's entry reports
// with its own message (module/module_error.h), so no null ever reaches
// module code. A size beyond the runtime's int is the same failure.
#include <climits>
#include <cstdlib>
#include <new>

#include "mex.h"
#include "runtime_api.h"

namespace {

mwSize toSize(int value) { return value < 0 ? 0 : static_cast<mwSize>(value); }

int toInt(mwSize value) {
  if (value > static_cast<mwSize>(INT_MAX)) throw std::bad_alloc();
  return static_cast<int>(value);
}

}  // namespace

mwSize mxGetM(const mxArray* array) { return toSize(runtime_api::mxGetM(array)); }
mwSize mxGetN(const mxArray* array) { return toSize(runtime_api::mxGetN(array)); }
mwSize mxGetNumberOfElements(const mxArray* array) {
  return toSize(runtime_api::mxGetNumberOfElements(array));
}
double* mxGetPr(const mxArray* array) { return runtime_api::mxGetPr(array); }
void* mxGetData(const mxArray* array) { return runtime_api::mxGetData(array); }

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  mxArray* array = runtime_api::mxCreateDoubleMatrix(toInt(m), toInt(n), complexity);
  if (array == nullptr) throw std::bad_alloc();
  return array;
}

void mxSetM(mxArray* array, mwSize m) { runtime_api::mxSetM(array, toInt(m)); }

bool mxIsChar(const mxArray* array) { return runtime_api::mxIsChar(array) != 0; }
bool mxIsUint8(const mxArray* array) { return runtime_api::mxIsUint8(array) != 0; }
bool mxIsDouble(const mxArray* array) { return runtime_api::mxIsDouble(array) != 0; }
bool mxIsComplex(const mxArray* array) { return runtime_api::mxIsComplex(array) != 0; }

// A buffer longer than the runtime can be told is offered as INT_MAX bytes.
int mxGetString(const mxArray* array, char* buf, mwSize buflen) {
  const int length = buflen > static_cast<mwSize>(INT_MAX) ? INT_MAX : static_cast<int>(buflen);
  return runtime_api::mxGetString(array, buf, length);
}

// A zero-byte request asks for one byte, so that null always means failure.
void* mxCalloc(mwSize count, mwSize size) {
  void* block = count == 0 || size == 0 ? runtime_api::mxCalloc(1, 1)
                                        : runtime_api::mxCalloc(count, size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void mxFree(void* block) { runtime_api::mxFree(block); }

void mexErrMsgTxt(const char* message) {
  runtime_api::mexErrMsgTxt(message);
  std::abort();  // the runtime leaves the call; it never comes back here
}

void mexWarnMsgTxt(const char* message) { runtime_api::mexWarnMsgTxt(message); }
