// SOAP client component used by the remote calculation clients.
//
// A SoapClient loads a WSDL 1.1 service description and calls one of its
// operations by name with positional, by-reference arguments: the in
// parameters are sent from the arguments, and every out parameter found in
// the response replaces the matching argument in place. It speaks
// rpc/encoded, rpc/literal and document/literal wrapped bindings over HTTP
// and HTTPS.
//
// All texts crossing this interface are UTF-8. Every failure is reported by
// throwing SoapError, whose what() is a description a person can act on
// (server unreachable, HTTP status, time-out, SOAP fault, malformed reply,
// unknown operation, ...); a URL in it is shown without its user name and
// password ("http://<removed>@host/..."), though the exchange itself uses
// them. After a failed call() the fault properties describe the failure
// (empty where the failure was not a SOAP fault).
//
// Not thread-safe: one client serves one thread.
#ifndef OROVELA_CLIENTS_SOAP_SOAP_CLIENT_H_
#define OROVELA_CLIENTS_SOAP_SOAP_CLIENT_H_

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace soap {

class SoapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of a call: a text, a double, a 32-bit integer or a real
// vector. The kind an argument holds when call() is made is the kind its
// response value is converted to.
using Argument =
    std::variant<std::string, double, std::int32_t, std::vector<double>>;

class SoapClient {
 public:
  virtual ~SoapClient() = default;

  // Sets a client property. "ServerHTTPRequest" is accepted and has no
  // further effect; any other name throws SoapError.
  virtual void ClientProperty(const std::string& name, bool value) = 0;

  // Loads the service description from an http(s) URL or a file path. A
  // location wrapped in one pair of double quotes is loaded without them.
  // Throws SoapError when the description cannot be read or understood.
  virtual void mssoapinit(const std::string& wsdlLocation) = 0;

  // Sets a connector property. "Timeout" is the whole call's time limit in
  // milliseconds (0: none). Unknown names throw SoapError.
  virtual void ConnectorProperty(const std::string& name,
                                 std::int32_t value) = 0;

  // Calls the operation `method` with the arguments in the order of the
  // operation's parameters in the description. Out parameters present in
  // the response replace their arguments in place. Returns the operation's
  // return value as text (empty when it has none).
  // REQUIRES: every pointer in `args` is non-null.
  virtual std::string call(const std::string& method,
                           const std::vector<Argument*>& args) = 0;

  // Properties of the last failed call.
  virtual std::string faultcode() const = 0;
  virtual std::string faultstring() const = 0;
  virtual std::string faultactor() const = 0;
  virtual std::string detail() const = 0;
};

class ExchangeLog;

// Creates a client from its programmatic identifier; "MSSOAP.SoapClient" is
// the one known. Throws SoapError for an unknown identifier or when the
// HTTP or XML libraries cannot be initialised. With a `log`
// (tracing_transport.h), which must outlive the client, every HTTP exchange
// of the client is reported to it.
std::unique_ptr<SoapClient> createObject(const std::string& progId,
                                         ExchangeLog* log = nullptr);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_SOAP_CLIENT_H_
