// The run's error state: the one place where the skip-and-continue policy
// records failures.
//
// A failing step of a client run is abandoned where it fails; its target
// keeps its previous value and the failure is recorded here, replacing any
// earlier one. The run looks at the state at two points only (after creating
// the SOAP component and after the call), so most recorded failures are
// never seen by anyone; they still carry a description for those two.
#ifndef OROVELA_CLIENTS_COMMON_ERROR_STATE_H_
#define OROVELA_CLIENTS_COMMON_ERROR_STATE_H_

#include <string>

namespace remcalc {

enum class ErrorCode {
  none = 0,
  fileNotOpen,        // a file could not be opened, or was not open
  inputPastEnd,       // a line was read past the end of a file
  typeMismatch,       // a text is not a number
  overflow,           // a number does not fit its target
  subscriptOutOfRange,  // sizing with a count below 1, indexing outside
  outOfMemory,        // a vector could not be sized to its count
  component,          // the SOAP component or the window failed
};

struct ErrorState {
  ErrorCode code = ErrorCode::none;
  std::string description;

  bool failed() const { return code != ErrorCode::none; }
  void record(ErrorCode c, std::string text) {
    code = c;
    description = std::move(text);
  }
  void clear() {
    code = ErrorCode::none;
    description.clear();
  }
};

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_ERROR_STATE_H_
