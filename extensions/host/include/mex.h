// Host extension interface, as seen by the extension modules when they are
// built for the embedded host (extensions/host). When a module is built for
// a real numerical host (GNU Octave through mkoctfile --mex, MATLAB through
// matlab_add_mex) that host's own declarations are used instead, so this
// header declares only what the modules call, with the same meaning:
//
// - An array is an M x N matrix stored column by column: element (i, j) is
//   at position i + j * M of its data.
// - Memory from mxCalloc lives until the current call ends; the host
//   releases whatever the module did not free, also after an error report.
//   When the call cannot have the memory, mxCalloc and mxCreateDoubleMatrix
//   throw std::bad_alloc (the embedded host; in a Windows module file, the
//   host runtime's null turned into one); they never give null.
// - mexErrMsgTxt never returns. The embedded host abandons the call by
//   throwing a C++ exception; the host runtime of the Windows modules leaves
//   by longjmp, and no destructor runs. So modules raise their errors with
//   module/module_error.h and report them from the entry once every scope
//   is left. Code on that path must not be noexcept and must not swallow
//   exceptions with catch (...).
// - mexWarnMsgTxt records a warning and returns.
#ifndef OROVELA_EXTENSIONS_HOST_MEX_H_
#define OROVELA_EXTENSIONS_HOST_MEX_H_

#include <cstddef>

struct mxArray_tag;
typedef struct mxArray_tag mxArray;
typedef std::size_t mwSize;
typedef std::size_t mwIndex;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// Row count, column count and element count of an array.
mwSize mxGetM(const mxArray* array);
mwSize mxGetN(const mxArray* array);
mwSize mxGetNumberOfElements(const mxArray* array);
// Data of an array: its doubles for a double array (the real part of a
// complex one), its bytes for a uint8 array, its characters' storage for a
// char array. Null for an empty array.
double* mxGetPr(const mxArray* array);
void* mxGetData(const mxArray* array);

// A new real M x N double matrix, all zero, owned by the host until the
// module stores it in plhs.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
// Changes the row count only; the data stays in place.
void mxSetM(mxArray* array, mwSize m);

bool mxIsChar(const mxArray* array);
bool mxIsUint8(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);

// Copies the text of a char array, zero-terminated, into buf of length
// buflen. Returns 0 on success and 1 (writing nothing) when the array is not
// text or the text with its terminator does not fit.
int mxGetString(const mxArray* array, char* buf, mwSize buflen);

void* mxCalloc(mwSize count, mwSize size);
void mxFree(void* block);

[[noreturn]] void mexErrMsgTxt(const char* message);
void mexWarnMsgTxt(const char* message);

// The one entry every module exports, by its plain name (C linkage, as in
// both real hosts), so that a module file can be searched for it. It may
// still unwind by exception: the error report throws through it.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                            const mxArray* prhs[]);

#endif  // OROVELA_EXTENSIONS_HOST_MEX_H_
