#include "common/run_client.h"

#include <cstdio>
#include <exception>
#include <system_error>

#include "common/codepage.h"
#include "common/error_state.h"
#include "common/exchange_file.h"
#include "common/file_system.h"

namespace remcalc {
namespace {

constexpr const char* kProgId = "MSSOAP.SoapClient";
constexpr std::int32_t kTimeoutMilliseconds = 6000000;

// Runs one step; a failure it throws is recorded and the run goes on.
template <typename Step>
void attempt(ErrorState& errors, Step&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    errors.record(ErrorCode::outOfMemory, "out of memory");
  } catch (const std::exception& e) {
    errors.record(ErrorCode::component, e.what());
  }
}

// An error text is one line of TEMPORAL: line ends inside it would split
// it, so they become blanks.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

class Finisher {
 public:
  Finisher(const std::filesystem::path& directory, const CodePage& codePage,
           ErrorState& errors)
      : directory_(directory), codePage_(codePage), errors_(errors) {}

  // Rewrites TEMPORAL with one line (UTF-8, written in the file's code
  // page).
  void errorLine(const std::string& text) {
    LineWriter temporal(directory_ / "TEMPORAL", errors_);
    temporal.writeLine(codePage_.fromUtf8(oneLine(text)));
  }

  void createEnd() {
    LineWriter end(directory_ / "end.txt", errors_);
  }

 private:
  const std::filesystem::path& directory_;
  const CodePage& codePage_;
  ErrorState& errors_;
};

}  // namespace

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

void runClient(RemoteOperation& operation, const std::string& commandLine,
               ClientPlatform& platform) {
  ErrorState errors;
  const std::filesystem::path& dir = platform.directory;
  const CodePage& codePage = platform.codePage;
  Finisher finish(dir, codePage, errors);
  RunTrace& trace = platform.trace;

  // A missing end.txt is not a failure.
  std::string removeError;
  if (!removeFile(dir / "end.txt", removeError)) {
    errors.record(ErrorCode::fileNotOpen, removeError);
  }

  // Only the creation's own failure ends the run here: an earlier one (a
  // stale end.txt that could not be deleted) does not.
  std::unique_ptr<soap::SoapClient> component;
  bool created = false;
  attempt(errors, [&] {
    if (!platform.createObject) throw std::runtime_error("no SOAP component");
    component = platform.createObject(kProgId);
    if (!component) throw std::runtime_error("no SOAP component");
    created = true;
  });
  trace.step("end.txt deleted; SOAP component created");
  if (!created) {
    trace.note("creating the SOAP component failed: " + errors.description);
    attempt(errors, [&] {
      finish.errorLine("error: initialization failed " + errors.description);
    });
    attempt(errors, [&] { finish.createEnd(); });
    return;
  }

  attempt(errors, [&] { component->ClientProperty("ServerHTTPRequest", true); });

  std::string caption, label;
  {
    LineReader txt(dir / "TXT.txt", errors);
    std::string line;
    if (txt.readLine(line)) caption = codePage.toUtf8(line);
    if (txt.readLine(line)) label = codePage.toUtf8(line);
  }
  ClientWindow* window = platform.window;
  attempt(errors, [&] {
    if (window == nullptr) throw std::runtime_error("no window");
    if (!caption.empty()) window->setCaption(caption);
  });
  attempt(errors, [&] {
    if (window == nullptr) throw std::runtime_error("no window");
    if (!label.empty()) window->setLabel(label);
  });
  attempt(errors, [&] {
    if (window == nullptr) throw std::runtime_error("no window");
    window->show();
  });
  trace.step("TXT.txt read and the window shown");

  // Input the call could not carry in full: a vector that did not fit in
  // memory. The call is then not made, and the run ends in error rather
  // than with a result computed from less than the host sent.
  std::string lostInput;
  attempt(errors, [&] {
    LineReader temporal(dir / "TEMPORAL", errors);
    SharedReadState shared;
    TemporalInput input(temporal, codePage, platform.numbers, shared,
                        errors);
    input.textLine(std::get<std::string>(operation.value("header1")));
    input.textLine(std::get<std::string>(operation.value("header2")));
    operation.readInputs(input);
    lostInput = input.lostInput();
  });
  trace.step("TEMPORAL read");

  trace.note("service description: " + commandLine);
  errors.clear();  // only the loading's own failure is traced
  attempt(errors, [&] { component->mssoapinit(commandLine); });
  trace.step("service description loaded");
  if (errors.failed())
    trace.note("loading the service description failed: " + errors.description);
  attempt(errors,
          [&] { component->ConnectorProperty("Timeout", kTimeoutMilliseconds); });

  errors.clear();
  std::string reply;
  attempt(errors, [&] {
    // Both fail the call here, before anything is sent: the server would
    // compute from a vector without its values, or refuse a message it
    // cannot read with a fault that does not say which input was at fault.
    if (!lostInput.empty()) throw std::runtime_error(lostInput);
    if (std::string why = operation.unsendableText(); !why.empty())
      throw std::runtime_error(why);
    std::vector<soap::Argument*> arguments = operation.argumentList();
    reply = component->call(operation.methodName(), arguments);
  });
  trace.step("call of " + operation.methodName());

  if (errors.failed()) {
    std::string report;
    try {
      report = "error interno error interno error interno " +
               errors.description + " faultcode=" + component->faultcode() +
               " faultstring=" + component->faultstring() +
               " faultactor=" + component->faultactor() +
               " detail=" + component->detail();
    } catch (const std::exception&) {
      report.clear();  // an empty line stands in for a report
    }
    attempt(errors, [&] { finish.errorLine(report); });
    trace.note("TEMPORAL holds the fault report: " + report);
    attempt(errors, [&] { finish.createEnd(); });
    return;
  }

  // Case-sensitive; a reply shorter than five characters never matches.
  if (reply.starts_with("error")) {
    attempt(errors, [&] { finish.errorLine(reply); });
    trace.note("TEMPORAL holds the reply text: " + reply);
    attempt(errors, [&] { finish.createEnd(); });
    return;
  }

  attempt(errors, [&] {
    LineWriter temporal(dir / "TEMPORAL", errors);
    operation.writeResults(temporal, platform.numbers);
  });
  trace.step("results written to TEMPORAL");
  attempt(errors, [&] { finish.createEnd(); });
}

}  // namespace remcalc
