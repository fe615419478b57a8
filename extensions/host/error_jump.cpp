// setjmp/longjmp of the C library: with MinGW the same msvcrt.dll that the
// host runtime's modules use, so a jump from a module's frames lands here.
#include "error_jump.h"

#include <csetjmp>

namespace orovela::mexhost {
namespace {

thread_local std::jmp_buf* jumpTarget = nullptr;

}  // namespace

bool runWithJumpTarget(ModuleEntry entry, int nlhs, mxArray* plhs[], int nrhs,
                       const mxArray* prhs[]) {
  std::jmp_buf target;
  std::jmp_buf* volatile outer = jumpTarget;
  jumpTarget = &target;
  if (setjmp(target) != 0) {
    jumpTarget = outer;
    return false;
  }
  try {
    entry(nlhs, plhs, nrhs, prhs);
  } catch (...) {
    // The host's own failures still throw through the module.
    jumpTarget = outer;
    throw;
  }
  jumpTarget = outer;
  return true;
}

void jumpToCaller() { std::longjmp(*jumpTarget, 1); }

}  // namespace orovela::mexhost
