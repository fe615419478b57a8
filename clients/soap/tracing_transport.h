// A record of a client's HTTP exchanges, for finding out why a call failed.
//
// makeTracingTransport puts an ExchangeLog between the client and its
// transport: each exchange is reported as it happens, the request before it
// is sent (so that a call that never returns still shows what it sent) and
// then the response or the failure that took its place. The log sees the
// exchange as the transport interface carries it, whichever transport lies
// below.
#ifndef OROVELA_CLIENTS_SOAP_TRACING_TRANSPORT_H_
#define OROVELA_CLIENTS_SOAP_TRACING_TRANSPORT_H_

#include <memory>
#include <string>
#include <string_view>

#include "soap/http_transport.h"

namespace soap {

class ExchangeLog {
 public:
  virtual ~ExchangeLog() = default;

  // A request about to be sent: `method` is "POST" or "GET", `headers` the
  // header lines the client asks for ("Name: value" each, CR LF after
  // each), `body` empty for GET.
  virtual void request(std::string_view method, std::string_view url,
                       std::string_view headers, std::string_view body) = 0;
  // What came back, after `seconds`. A GET reports only its body.
  virtual void response(const HttpResponse& response, double seconds) = 0;
  // The failure that took the response's place.
  virtual void failure(std::string_view what, double seconds) = 0;
};

// `inner`, with every exchange reported to `log`, which must outlive the
// transport. A log must not throw; whatever it does, the exchange and its
// outcome stay those of `inner`.
std::unique_ptr<HttpTransport> makeTracingTransport(
    std::unique_ptr<HttpTransport> inner, ExchangeLog& log);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_TRACING_TRANSPORT_H_
