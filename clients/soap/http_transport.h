// The HTTP layer under the SOAP client, kept behind a small interface so a
// test can put a transport of its own in place of the real one where a real
// server cannot be made to show a fault.
#ifndef OROVELA_CLIENTS_SOAP_HTTP_TRANSPORT_H_
#define OROVELA_CLIENTS_SOAP_HTTP_TRANSPORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "soap/soap_client.h"

namespace soap {

struct HttpResponse {
  long status = 0;             // HTTP status code, e.g. 200 or 500
  std::string reason;          // reason phrase of the status line
  std::string contentType;     // value of the Content-Type header, if any
  // The response's status line and header lines as received, each with its
  // CR LF (those of the final response, after any 100 Continue).
  std::string headers;
  std::string body;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Posts `body` to `url`; the transport may release the body's memory
  // once it has been sent. `timeoutMs` bounds the whole exchange (0: no
  // limit). Throws SoapError when no HTTP response was received (host
  // unreachable, time-out, TLS failure, body larger than `maxBodyBytes`);
  // any HTTP status, 500 included, is returned, not thrown.
  virtual HttpResponse post(const std::string& url,
                            const std::string& soapAction,
                            const std::string& contentType,
                            std::string body, std::int32_t timeoutMs,
                            std::size_t maxBodyBytes) = 0;

  // Fetches `url`. Throws SoapError as post() does, and also for any status
  // other than 2xx.
  virtual std::string get(const std::string& url, std::int32_t timeoutMs,
                          std::size_t maxBodyBytes) = 0;
};

// Settings of the libcurl transport beyond its fixed ones.
struct CurlSettings {
  // A file of certificates to trust in place of the system's
  // (CURLOPT_CAINFO), for a test server's own certificate; empty: the
  // system's. Certificates and host names are checked either way.
  std::string caFile;
};

// The transport built on libcurl. Throws SoapError when libcurl cannot be
// initialised.
std::unique_ptr<HttpTransport> makeCurlTransport(CurlSettings settings = {});

// The platform's transport: libcurl on POSIX, WinHTTP on Windows (which
// checks certificates against the Windows certificate store and uses the
// user's proxy settings). Throws SoapError when it cannot be initialised.
// The body of a response to a GET of `url`: what every transport's get()
// returns. Throws SoapError for a status other than 2xx.
inline std::string successfulBody(HttpResponse response, const std::string& url) {
  if (response.status < 200 || response.status > 299)
    throw SoapError("the server at " + url + " answered HTTP " +
                    std::to_string(response.status) +
                    (response.reason.empty() ? "" : " " + response.reason));
  return std::move(response.body);
}

std::unique_ptr<HttpTransport> makeHttpTransport();

// Bounds on what a client accepts from outside.
struct ClientLimits {
  std::size_t maxResponseBytes = std::size_t{1} << 30;    // 1 GiB
  std::size_t maxDescriptionBytes = std::size_t{64} << 20;  // 64 MiB
  std::int32_t descriptionTimeoutMs = 60000;  // fetching a description
};

// A client that talks through `transport` instead of libcurl.
std::unique_ptr<SoapClient> createClientWithTransport(
    std::unique_ptr<HttpTransport> transport, ClientLimits limits = {});

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_HTTP_TRANSPORT_H_
