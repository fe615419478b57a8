// runClient: the one run every client program makes.
//
// It deletes end.txt, creates the SOAP component, shows the status window
// with the texts of TXT.txt, reads header1, header2 and the operation's
// inputs from TEMPORAL, loads the service description named by the command
// line, makes exactly one call and rewrites TEMPORAL with one of:
//   "error: initialization failed " + description   (no component)
//   "error interno error interno error interno " + description +
//     " faultcode=" ... " faultstring=" ... " faultactor=" ... " detail=" ...
//                                                   (the call failed)
//   the reply text, when its first five characters are "error"
//   the operation's result layout                    (success)
// and then creates an empty end.txt, on every path, as its last act.
//
// Every step runs under the skip-and-continue policy of ErrorState; the
// error state decides the outcome only after creating the component and
// after the call (it is cleared right before the call). Nothing throws out
// of runClient.
#ifndef OROVELA_CLIENTS_COMMON_RUN_CLIENT_H_
#define OROVELA_CLIENTS_COMMON_RUN_CLIENT_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/remote_operation.h"
#include "common/run_trace.h"
#include "soap/soap_client.h"

namespace remcalc {

// The status window as the run uses it. Texts are UTF-8. Each operation
// throws std::exception to report a failure (e.g. no display), which the
// run records and passes over.
class ClientWindow {
 public:
  virtual ~ClientWindow() = default;
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setLabel(const std::string& label) = 0;
  // Shows the window, not modal, and lets it paint once.
  virtual void show() = 0;
};

struct ClientPlatform {
  // Creates the SOAP component from its programmatic identifier; throws
  // std::exception (usually soap::SoapError) when it cannot.
  std::function<std::unique_ptr<soap::SoapClient>(const std::string&)>
      createObject;
  ClientWindow* window = nullptr;  // null: no window step succeeds
  // Where TXT.txt, TEMPORAL and end.txt live.
  std::filesystem::path directory = ".";
  // The code page of TXT.txt and TEMPORAL, and the number forms of TEMPORAL
  // (whose decimal separator is a byte of that code page).
  CodePage codePage;
  NumberFormat numbers;
  // Off unless turned on; the component's exchanges reach it only where
  // createObject passes it to the component (soap::createObject's log).
  RunTrace trace;
};

// The argument text of the command line: the arguments joined by single
// blanks, quotes kept as they arrived.
std::string commandLineText(int argc, const char* const* argv);

void runClient(RemoteOperation& operation, const std::string& commandLine,
               ClientPlatform& platform);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_RUN_CLIENT_H_
