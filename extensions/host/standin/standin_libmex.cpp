// The test runtime's libmex.dll (standin_runtime.h). mexErrMsgTxt leaves
// by the host's longjmp and never comes back.
#include <cstdlib>

#include "runtime_api.h"
#include "standin_runtime.h"

namespace runtime_api {

void mexErrMsgTxt(const char* message) {
  hostRuntime().errMsgTxt(message);
  std::abort();
}

void mexWarnMsgTxt(const char* message) { hostRuntime().warnMsgTxt(message); }

}  // namespace runtime_api
