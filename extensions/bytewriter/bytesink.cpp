// bytesink(FILENAME, data): appends the bytes of a uint8 array, in storage
// order (column by column), to the named file in one write and returns the
// number of bytes written.
//
// The checks run in a fixed order and the first failing one ends the call:
// input count, output count, class of FILENAME, class of the data. A file
// that cannot be opened ends the call with the system's message; a short
// write is a warning with the system's message, and the count returned is
// the bytes actually written. The count is stored as the first output even
// when none is requested, so the host shows it as ans.
//
// Every host call that can leave the call (an error report, or a host that
// runs out of memory while creating an array and abandons the call) is made
// while nothing is held that only this code would release: a host may leave
// by longjmp, past these frames, with no destructor run. So the file is
// open only between the open and the close, across the write and its
// warning (which returns), and the count's array is created after the
// close. The errors are raised with fail() and reported by the entry
// (module_error.h), a memory failure as "Out of memory".
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mex.h"
#include "module_error.h"
#include "open_file.h"

namespace {

using orovela::extension::fail;

// The text of the system's message for an error number, kept until the
// report is made.
const char* systemMessage(int number) {
  static char text[256];
  std::snprintf(text, sizeof text, "%s", std::strerror(number));
  return text;
}

void appendBytes(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 2) fail("Too few input arguments");
  if (nrhs > 2) fail("Too many input arguments");
  if (nlhs > 1) fail("Too many output arguments");
  if (!mxIsChar(prhs[0])) fail("FILENAME must be a string");
  if (!mxIsUint8(prhs[1])) fail("Class of data array must be uint8");

  // Room for two bytes per character and the terminator: MATLAB's code
  // pages take at most two bytes per character, and Octave and our
  // embedded host store text as UTF-8 code units, one per element, so the
  // name always fits. Were it ever too long, the zeroed buffer stays empty
  // and the open below fails rather than naming another file.
  const mwSize nameLength = 2 * mxGetM(prhs[0]) * mxGetN(prhs[0]) + 1;
  char* name = static_cast<char*>(mxCalloc(nameLength, 1));
  mxGetString(prhs[0], name, nameLength);

  std::FILE* const file = openForAppend(name);
  if (file == nullptr) fail(systemMessage(errno));
  mxFree(name);

  // Unbuffered, so that the one write goes straight to the system and its
  // count is what the file really received: bytes left in a stream buffer
  // would be counted as written and then lost when the close fails.
  std::setvbuf(file, nullptr, _IONBF, 0);

  const std::size_t count =
      static_cast<std::size_t>(mxGetM(prhs[1])) * mxGetN(prhs[1]);
  // A host may give no data pointer for an empty array, and fwrite must
  // not be handed a null one even for zero bytes.
  static const unsigned char kNoBytes[1] = {0};
  const void* bytes =
      count == 0 ? static_cast<const void*>(kNoBytes) : mxGetPr(prhs[1]);
  errno = 0;
  const std::size_t written = std::fwrite(bytes, 1, count, file);
  if (written < count) mexWarnMsgTxt(std::strerror(errno));
  // The result of closing is not examined.
  std::fclose(file);

  plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
  mxGetPr(plhs[0])[0] = static_cast<double>(written);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  orovela::extension::reportErrors("Out of memory", [&] { appendBytes(nlhs, plhs, nrhs, prhs); });
}
