// The embedded host as the host runtime's C interface sees it (see
// runtime_table.h for the contract).
#include "runtime_table.h"

#include <climits>

#include <new>

#include "mex_host.h"

namespace orovela::mexhost {
namespace {

// Runs body(); true when it failed with the host's report or with
// std::bad_alloc. Nothing thrown inside the host leaves a table entry.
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

int toInt(mwSize value) {
  return value > static_cast<mwSize>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

int getM(const mxArray* array) { return toInt(mxGetM(array)); }
int getN(const mxArray* array) { return toInt(mxGetN(array)); }
int getNumberOfElements(const mxArray* array) { return toInt(mxGetNumberOfElements(array)); }

mxArray* createDoubleMatrix(int m, int n, mxComplexity complexity) {
  if (m < 0 || n < 0) return nullptr;
  mxArray* array = nullptr;
  if (fails([&] {
        array = mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), complexity);
      })) {
    return nullptr;
  }
  return array;
}

// Growing an array may need memory; the runtime's mxSetM has no way to say
// it failed, so that leaves the call as an error report.
void setM(mxArray* array, int m) {
  if (fails([&] { mxSetM(array, static_cast<mwSize>(m < 0 ? 0 : m)); })) {
    mexErrMsgTxt(kOutOfMemoryMessage);
  }
}

unsigned char isChar(const mxArray* array) { return mxIsChar(array) ? 1 : 0; }
unsigned char isUint8(const mxArray* array) { return mxIsUint8(array) ? 1 : 0; }
unsigned char isDouble(const mxArray* array) { return mxIsDouble(array) ? 1 : 0; }
unsigned char isComplex(const mxArray* array) { return mxIsComplex(array) ? 1 : 0; }

int getString(const mxArray* array, char* buf, int buflen) {
  if (buflen <= 0) return 1;
  int status = 1;
  if (fails([&] { status = mxGetString(array, buf, static_cast<mwSize>(buflen)); })) return 1;
  return status;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = nullptr;
  if (fails([&] { block = mxCalloc(count, size); })) return nullptr;
  return block;
}

// A warning that cannot be recorded is dropped rather than thrown.
void warnMsgTxt(const char* message) {
  fails([&] { mexWarnMsgTxt(message); });
}

}  // namespace

const RuntimeTable* runtimeTable() {
  static const RuntimeTable table = {
      kRuntimeTableVersion,
      sizeof(RuntimeTable),
      &getM,
      &getN,
      &getNumberOfElements,
      &mxGetPr,
      &mxGetData,
      &createDoubleMatrix,
      &setM,
      &isChar,
      &isUint8,
      &isDouble,
      &isComplex,
      &getString,
      &calloc,
      &mxFree,
      &mexErrMsgTxt,
      &warnMsgTxt,
  };
  return &table;
}

}  // namespace orovela::mexhost
