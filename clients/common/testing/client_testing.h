// Test doubles and helpers for client runs: a scripted SOAP component, a
// recording window and a private working directory.
#ifndef OROVELA_CLIENTS_COMMON_TESTING_CLIENT_TESTING_H_
#define OROVELA_CLIENTS_COMMON_TESTING_CLIENT_TESTING_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/remote_operation.h"
#include "common/run_client.h"
#include "soap/soap_client.h"

namespace remcalc::testing {

// What the component saw, kept after the run has destroyed it.
struct ComponentLog {
  std::vector<std::string> operations;  // in call order, with their argument
  std::string method;
  std::vector<soap::Argument> arguments;  // as passed to the call
};

// A SoapClient whose call runs `respond` on the arguments (to fill outputs)
// and returns `reply`, or throws SoapError(`failure`) when that is set.
struct FakeSoapClient : soap::SoapClient {
  explicit FakeSoapClient(std::shared_ptr<ComponentLog> log) : log(std::move(log)) {}

  void ClientProperty(const std::string& name, bool value) override;
  void mssoapinit(const std::string& wsdl) override;
  void ConnectorProperty(const std::string& name, std::int32_t value) override;
  std::string call(const std::string& method,
                   const std::vector<soap::Argument*>& args) override;
  std::string faultcode() const override { return fault[0]; }
  std::string faultstring() const override { return fault[1]; }
  std::string faultactor() const override { return fault[2]; }
  std::string detail() const override;

  std::shared_ptr<ComponentLog> log;
  std::function<void(const std::vector<soap::Argument*>&)> respond;
  std::string reply;
  std::optional<std::string> failure;
  std::string fault[4];
  bool detailThrows = false;
};

struct RecordingWindow : ClientWindow {
  void setCaption(const std::string& c) override { caption = c; }
  void setLabel(const std::string& l) override { label = l; }
  void show() override {
    if (failShow) throw std::runtime_error("no display");
    shown = true;
  }
  std::string caption = "built-in caption", label = "built-in label";
  bool shown = false, failShow = false;
};

// A fresh directory, removed with its content at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // "" when missing
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Joins lines with CR LF after each, as the exchange files hold them.
std::string crlf(const std::vector<std::string>& lines);

// Splits a file's bytes at CR LF; a last line without one is kept.
std::vector<std::string> lines(const std::string& bytes);

// One client run in a private directory with a FakeSoapClient that
// `configure` may script.
struct FakeRun {
  TempDir dir;
  std::shared_ptr<ComponentLog> log = std::make_shared<ComponentLog>();
  RecordingWindow window;
  std::function<void(FakeSoapClient&)> configure;
  bool failCreate = false;
  NumberFormat numbers;

  // Runs `table` on TEMPORAL = `temporal` (nullopt: leave the directory
  // as it is); returns the lines of TEMPORAL after the run.
  std::vector<std::string> run(const OperationTable& table,
                               const std::optional<std::string>& temporal,
                               const std::string& commandLine = "svc.wsdl");
};

// Sets the outputs of a call by position (0-based) in its argument list.
void setArgument(const std::vector<soap::Argument*>& args, std::size_t index,
                 soap::Argument value);

// The kinds of arguments as letters: t text, r double, i integer, v vector.
std::string kinds(const std::vector<soap::Argument>& args);

// The elements of a vector argument; none for any other kind.
std::vector<double> elements(const soap::Argument& arg);

}  // namespace remcalc::testing

#endif  // OROVELA_CLIENTS_COMMON_TESTING_CLIENT_TESTING_H_
