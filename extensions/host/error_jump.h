// The error report of a host that leaves a call by longjmp, as the host
// runtime's libmex does: mexErrMsgTxt does not return and does not unwind,
// so no destructor runs in the frames it leaves. The embedded host uses it
// for modules registered with ErrorReport::kJump (mex_host.h).
//
// Only the module's frames and the reporting function's lie between the
// two points, and none of them may hold anything that a destructor would
// release; the host's own frames on either side hold nothing of the kind
// while the jump is armed.
#ifndef OROVELA_EXTENSIONS_HOST_ERROR_JUMP_H_
#define OROVELA_EXTENSIONS_HOST_ERROR_JUMP_H_

#include "mex_host.h"

namespace orovela::mexhost {

// Calls entry(nlhs, plhs, nrhs, prhs) with a jump target armed for this
// thread. Returns true when the entry returned, false when jumpToCaller()
// left it. The target armed before (a call inside a call) is restored
// either way.
bool runWithJumpTarget(ModuleEntry entry, int nlhs, mxArray* plhs[], int nrhs,
                       const mxArray* prhs[]);

// Leaves the innermost runWithJumpTarget() of this thread.
// REQUIRES: one is running.
[[noreturn]] void jumpToCaller();

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_ERROR_JUMP_H_
