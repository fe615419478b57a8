#include "soap/tracing_transport.h"

#include <chrono>
#include <exception>

#include "soap/http_header.h"

namespace soap {
namespace {

class TracingTransport final : public HttpTransport {
 public:
  TracingTransport(std::unique_ptr<HttpTransport> inner, ExchangeLog& log)
      : inner_(std::move(inner)), log_(log) {}

  HttpResponse post(const std::string& url, const std::string& soapAction,
                    const std::string& contentType, std::string body,
                    std::int32_t timeoutMs,
                    std::size_t maxBodyBytes) override {
    quietly([&] {
      log_.request("POST", url,
                   "Content-Type: " + contentType + "\r\n" +
                       soapActionHeader(soapAction) + "\r\n",
                   body);
    });
    const auto start = Clock::now();
    try {
      HttpResponse r = inner_->post(url, soapAction, contentType,
                                    std::move(body), timeoutMs, maxBodyBytes);
      quietly([&] { log_.response(r, since(start)); });
      return r;
    } catch (const std::exception& e) {
      quietly([&] { log_.failure(e.what(), since(start)); });
      throw;
    }
  }

  std::string get(const std::string& url, std::int32_t timeoutMs,
                  std::size_t maxBodyBytes) override {
    quietly([&] { log_.request("GET", url, {}, {}); });
    const auto start = Clock::now();
    try {
      HttpResponse r;
      r.body = inner_->get(url, timeoutMs, maxBodyBytes);
      quietly([&] { log_.response(r, since(start)); });
      return std::move(r.body);
    } catch (const std::exception& e) {
      quietly([&] { log_.failure(e.what(), since(start)); });
      throw;
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  static double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // The log never decides an exchange's outcome.
  template <typename Record>
  static void quietly(Record&& record) {
    try {
      record();
    } catch (...) {
    }
  }

  std::unique_ptr<HttpTransport> inner_;
  ExchangeLog& log_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeTracingTransport(
    std::unique_ptr<HttpTransport> inner, ExchangeLog& log) {
  return std::make_unique<TracingTransport>(std::move(inner), log);
}

}  // namespace soap
