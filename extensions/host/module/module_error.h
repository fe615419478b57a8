// Errors inside an extension module, reported the way every host accepts.
//
// A host's mexErrMsgTxt does not return, and how it leaves differs: Octave
// and the embedded host throw, so destructors on the way out run; the host
// runtime that loads our Windows modules leaves by longjmp, past every frame
// between, and no destructor runs. So module code never reports an error
// while anything is live that only a destructor would release (an open
// file, a container, a lock): it raises a ModuleError with fail(), and the
// entry, through reportErrors(), reports it with mexErrMsgTxt once every
// scope of the call's work has been left.
//
// A std::bad_alloc is reported the same way with the entry's out-of-memory
// text: the module's own C++ allocations, and, in a Windows module file,
// the host runtime's mxCalloc or mxCreateDoubleMatrix giving no memory
// (module_imports_windows.cpp).
//
// Messages are texts of static storage duration (literals, or a buffer of
// the module's that lives until the report has been made).
#ifndef OROVELA_EXTENSIONS_HOST_MODULE_MODULE_ERROR_H_
#define OROVELA_EXTENSIONS_HOST_MODULE_MODULE_ERROR_H_

#include <new>

#include "mex.h"

namespace orovela::extension {

// Not derived from std::exception: nothing but the entry catches it.
class ModuleError {
 public:
  explicit ModuleError(const char* message) : message_(message) {}
  const char* message() const { return message_; }

 private:
  const char* message_;
};

[[noreturn]] inline void fail(const char* message) { throw ModuleError(message); }

// Runs work(); a ModuleError it raises, or a std::bad_alloc (reported as
// outOfMemoryMessage), is reported through mexErrMsgTxt after work's
// scopes are gone. A host's own report that leaves work (mexErrMsgTxt
// called by the host itself) passes through untouched.
template <typename Work>
void reportErrors(const char* outOfMemoryMessage, Work&& work) {
  const char* failure = nullptr;
  try {
    work();
  } catch (const ModuleError& error) {
    failure = error.message();
  } catch (const std::bad_alloc&) {
    failure = outOfMemoryMessage;
  }
  if (failure != nullptr) mexErrMsgTxt(failure);
}

}  // namespace orovela::extension

#endif  // OROVELA_EXTENSIONS_HOST_MODULE_MODULE_ERROR_H_
