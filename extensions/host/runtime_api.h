// The C interface of the host runtime's libmx.dll and libmex.dll, as the
// 32-bit runtime that loads our Windows modules declares it, for the code
// on either side of it: the modules' layer over it (module_imports_windows.cpp)
// and the test runtime that stands in for it (runtime_standin.cpp).
//
// Every function has C linkage and the cdecl convention, and is imported
// by its plain name (libmx.def, libmex.def). Sizes, counts and indices are
// 32-bit int; mxComplexity is an enum (int-sized); a class test's result is
// a one-byte boolean, read here as unsigned char so that any nonzero byte
// counts as true. mxCalloc's sizes are size_t. mxCalloc and
// mxCreateDoubleMatrix give null when the runtime has no memory for them,
// and mexErrMsgTxt leaves the call by longjmp: no destructor runs in the
// frames it leaves, and no C++ exception may cross this interface in either
// direction.
//
// The declarations live in a namespace of their own, so that they coexist
// with mex.h's C++ declarations of the same names (other types, C++
// linkage); the symbols they name are the plain C ones.
#ifndef OROVELA_EXTENSIONS_HOST_RUNTIME_API_H_
#define OROVELA_EXTENSIONS_HOST_RUNTIME_API_H_

#include <cstddef>

#include "mex.h"

namespace runtime_api {

extern "C" {

int mxGetM(const mxArray* array);
int mxGetN(const mxArray* array);
int mxGetNumberOfElements(const mxArray* array);
double* mxGetPr(const mxArray* array);
void* mxGetData(const mxArray* array);
mxArray* mxCreateDoubleMatrix(int m, int n, mxComplexity complexity);
void mxSetM(mxArray* array, int m);
unsigned char mxIsChar(const mxArray* array);
unsigned char mxIsUint8(const mxArray* array);
unsigned char mxIsDouble(const mxArray* array);
unsigned char mxIsComplex(const mxArray* array);
int mxGetString(const mxArray* array, char* buf, int buflen);
void* mxCalloc(std::size_t count, std::size_t size);
void mxFree(void* block);

void mexErrMsgTxt(const char* message);
void mexWarnMsgTxt(const char* message);

}  // extern "C"

}  // namespace runtime_api

#endif  // OROVELA_EXTENSIONS_HOST_RUNTIME_API_H_
