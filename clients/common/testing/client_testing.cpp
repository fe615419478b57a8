/*
 * Runs a client against a scripted component and records what it did. FakeRun::run() writes
 * TEMPORAL, hands runClient() a platform whose createObject makes a FakeSoapClient, and reads
 * TEMPORAL back. The fake shares its ComponentLog with the FakeRun, so a test can inspect the
 * calls after the client object is gone.
 */
#include "common/testing/client_testing.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace remcalc::testing {

void FakeSoapClient::ClientProperty(const std::string& name, bool value) {
  log->operations.push_back("ClientProperty " + name + "=" +
                            (value ? "true" : "false"));
}

void FakeSoapClient::mssoapinit(const std::string& wsdl) {
  log->operations.push_back("mssoapinit " + wsdl);
}

void FakeSoapClient::ConnectorProperty(const std::string& name,
                                       std::int32_t value) {
  log->operations.push_back("ConnectorProperty " + name + "=" +
                            std::to_string(value));
}

// The arguments are copied before `respond` can change them, so the log holds the inputs and not
// the outputs. They are logged even when `failure` makes the call throw, in which case `respond`
// does not run. Only the latest call's arguments are kept, while `operations` keeps growing.
std::string FakeSoapClient::call(const std::string& method,
                                 const std::vector<soap::Argument*>& args) {
  log->operations.push_back("call " + method);
  log->method = method;
  log->arguments.clear();
  for (const soap::Argument* a : args) log->arguments.push_back(*a);
  if (failure) throw soap::SoapError(*failure);
  if (respond) respond(args);
  return reply;
}

std::string FakeSoapClient::detail() const {
  if (detailThrows) throw std::runtime_error("detail unavailable");
  return fault[3];
}

TempDir::TempDir() {
  // A fresh name until one is free; create_directory refuses an existing
  // one, so two tests never share a directory.
  std::random_device seed;
  std::mt19937_64 names(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("remcalc-test-" + std::to_string(names()));
    std::error_code error;
    // Any failure, not just a name in use, leads to another try, so an unwritable base directory
    // ends in the exception below after 100 names.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a file that cannot be deleted from throwing out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  // The temporary stream is closed at the end of this statement, so the bytes can be read back as
  // soon as write() returns.
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream content;
  // For a missing file this inserts nothing and the result is empty.
  content << in.rdbuf();
  return content.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The final CR LF starts no further line: "a\r\nb" and "a\r\nb\r\n" both give a and b, while
// "\r\n" gives one empty line.
std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(start));
      break;
    }
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

std::vector<std::string> FakeRun::run(const OperationTable& table,
                                      const std::optional<std::string>& temporal,
                                      const std::string& commandLine) {
  // Without `temporal`, a file left by an earlier run in the same directory stays in place.
  if (temporal) dir.write("TEMPORAL", *temporal);
  ClientPlatform platform;
  platform.directory = dir.path();
  platform.window = &window;
  platform.numbers = numbers;
  platform.createObject = [this](const std::string& progId)
      -> std::unique_ptr<soap::SoapClient> {
    // Logged before the possible failure, so a test sees the attempt even when no client was made.
    log->operations.push_back("create " + progId);
    if (failCreate) throw soap::SoapError("Class not registered");
    auto client = std::make_unique<FakeSoapClient>(log);
    // The script is installed before the client code gets the object, so it covers the first
    // operation too.
    if (configure) configure(*client);
    return client;
  };
  RemoteOperation operation(table);
  runClient(operation, commandLine, platform);
  return lines(dir.read("TEMPORAL"));
}

void setArgument(const std::vector<soap::Argument*>& args, std::size_t index,
                 soap::Argument value) {
  *args.at(index) = std::move(value);
}

std::string kinds(const std::vector<soap::Argument>& args) {
  std::string out;
  // The letters must follow the order of the alternatives in soap::Argument: index 0 gives t,
  // index 3 gives v.
  for (const soap::Argument& a : args) out += "triv"[a.index()];
  return out;
}

std::vector<double> elements(const soap::Argument& arg) {
  const auto* v = std::get_if<std::vector<double>>(&arg);
  return v ? *v : std::vector<double>();
}

}  // namespace remcalc::testing
