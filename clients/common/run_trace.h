// The opt-in trace of a client run, for users who need to see why a call
// failed.
//
// When the environment variable REMCALC_TRACE names a directory, each run
// writes one new file there, named from the time and a random part so that
// runs never share one (remcalc-20261221T014500.123Z-<16 hex digits>.txt):
// the location of the service description, every HTTP request sent and
// every response received (headers and body), and the time each step of
// the run took. Credentials never reach the file: the user name and
// password of a URL and the values of authorisation and cookie headers
// are replaced by "<removed>".
//
// The trace is an onlooker: it never changes what the run does or writes.
// Each record is appended and the file closed again at once, at points
// where the run has no other file open; a trace that cannot be written
// turns itself off and the run goes on as without it.
#ifndef OROVELA_CLIENTS_COMMON_RUN_TRACE_H_
#define OROVELA_CLIENTS_COMMON_RUN_TRACE_H_

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "soap/tracing_transport.h"

namespace remcalc {

class RunTrace final : public soap::ExchangeLog {
 public:
  // Off: records nothing.
  RunTrace() = default;
  // A trace in a new file in `directory`; off when `directory` is empty or
  // no file can be created there.
  explicit RunTrace(const std::filesystem::path& directory);
  // As above, for the directory REMCALC_TRACE names (off when unset).
  static RunTrace fromEnvironment();

  bool on() const { return !file_.empty(); }
  const std::filesystem::path& file() const { return file_; }

  // Records that a step of the run has ended and the time since the end of
  // the previous one (or since the trace began).
  void step(std::string_view what);
  // Records a line of text (credentials in URLs removed).
  void note(std::string_view text);

  void request(std::string_view method, std::string_view url,
               std::string_view headers, std::string_view body) override;
  void response(const soap::HttpResponse& response, double seconds) override;
  void failure(std::string_view what, double seconds) override;

 private:
  using Clock = std::chrono::steady_clock;

  // Appends to the file; a failure turns the trace off.
  void append(std::string_view text);

  std::filesystem::path file_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

// `text` with the user information of every URL in it (user:password@)
// and the values of Authorization, Proxy-Authorization, Cookie and
// Set-Cookie header lines replaced by "<removed>".
std::string withoutCredentials(std::string_view text);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_RUN_TRACE_H_
