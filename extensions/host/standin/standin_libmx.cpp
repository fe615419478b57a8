// The test runtime's libmx.dll (standin_runtime.h).
#include <cstddef>

#include "runtime_api.h"
#include "standin_runtime.h"

namespace runtime_api {

int mxGetM(const mxArray* array) { return hostRuntime().getM(array); }
int mxGetN(const mxArray* array) { return hostRuntime().getN(array); }
// A 50000 by 50000 array has 2500000000 elements and reads as 2147483647 here, while mxGetM and
// mxGetN stay exact.
int mxGetNumberOfElements(const mxArray* array) {
  return hostRuntime().getNumberOfElements(array);
}
double* mxGetPr(const mxArray* array) { return hostRuntime().getPr(array); }
void* mxGetData(const mxArray* array) { return hostRuntime().getData(array); }
mxArray* mxCreateDoubleMatrix(int m, int n, mxComplexity complexity) {
  return hostRuntime().createDoubleMatrix(m, n, complexity);
}
// A negative m counts as 0, unlike in mxCreateDoubleMatrix, which answers it with null; if growing
// fails, control leaves by longjmp instead of returning.
void mxSetM(mxArray* array, int m) { hostRuntime().setM(array, m); }
unsigned char mxIsChar(const mxArray* array) { return hostRuntime().isChar(array); }
unsigned char mxIsUint8(const mxArray* array) { return hostRuntime().isUint8(array); }
unsigned char mxIsDouble(const mxArray* array) { return hostRuntime().isDouble(array); }
unsigned char mxIsComplex(const mxArray* array) { return hostRuntime().isComplex(array); }
// A buflen of 0 or less returns 1 with buf untouched; 1 also reports a failure thrown inside the
// host.
int mxGetString(const mxArray* array, char* buf, int buflen) {
  return hostRuntime().getString(array, buf, buflen);
}
void* mxCalloc(std::size_t count, std::size_t size) { return hostRuntime().calloc(count, size); }
void mxFree(void* block) { hostRuntime().free(block); }

}  // namespace runtime_api
