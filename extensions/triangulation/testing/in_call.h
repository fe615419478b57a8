// inCall(body): runs body inside one call of the embedded host, so that
// mxCalloc, warnings and error reports behave as in a real call of the
// module; for tests of the module's pieces.
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_TESTING_IN_CALL_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_TESTING_IN_CALL_H_

#include <functional>
#include <span>
#include <utility>

#include "mex_host.h"
#include "module_error.h"

namespace sweeptri::testing {

inline std::function<void()>& callBody() {
  static std::function<void()> body;
  return body;
}

// An entry that runs the body and reports the module's errors as the
// module's entry does (module_error.h).
inline void runCallBody(int, mxArray*[], int, const mxArray*[]) {
  orovela::extension::reportErrors("out of memory", [] { callBody()(); });
}

inline orovela::mexhost::CallResult inCall(std::function<void()> body) {
  callBody() = std::move(body);
  return orovela::mexhost::call(&runCallBody, 0, std::span<const mxArray* const>{});
}

}  // namespace sweeptri::testing

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_TESTING_IN_CALL_H_
