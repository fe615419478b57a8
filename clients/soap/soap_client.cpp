#include "soap/soap_client.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "soap/envelope.h"
#include "soap/file_url.h"
#include "soap/http_transport.h"
#include "soap/tracing_transport.h"
#include "soap/url_credentials.h"
#include "soap/wsdl.h"

namespace soap {
namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string readDescriptionFile(const std::string& path, std::size_t limit) {
  // The path is UTF-8; through std::filesystem it is opened by the
  // platform's own (on Windows wide-character) name.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                   std::ios::binary);
  if (!in)
    throw SoapError("cannot open the service description file '" + path +
                    "': " + std::strerror(errno));
  std::string data;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<std::size_t>(in.gcount()));
    if (data.size() > limit)
      throw SoapError("the service description file '" + path +
                      "' is larger than " + std::to_string(limit) + " bytes");
  }
  if (in.bad())
    throw SoapError("cannot read the service description file '" + path + "'");
  return data;
}

class SoapClientImpl final : public SoapClient {
 public:
  SoapClientImpl(std::unique_ptr<HttpTransport> transport, ClientLimits limits)
      : transport_(std::move(transport)), limits_(limits) {}

  void ClientProperty(const std::string& name, bool) override {
    if (name != "ServerHTTPRequest")
      throw SoapError("Unknown client property \"" + name + "\"");
  }

  void mssoapinit(const std::string& wsdlLocation) override {
    description_.reset();
    // Blanks around the location (as a command line may leave them) are
    // dropped, then one pair of enclosing quotes.
    std::string location = wsdlLocation;
    while (!location.empty() && (location.back() == ' ' || location.back() == '\t'))
      location.pop_back();
    location.erase(0, location.find_first_not_of(" \t") == std::string::npos
                          ? location.size()
                          : location.find_first_not_of(" \t"));
    if (location.size() >= 2 && location.front() == '"' &&
        location.back() == '"')
      location = location.substr(1, location.size() - 2);
    try {
      std::string text;
      if (startsWithNoCase(location, "http://") ||
          startsWithNoCase(location, "https://")) {
        text = transport_->get(location, limits_.descriptionTimeoutMs,
                               limits_.maxDescriptionBytes);
      } else {
        const std::string path = startsWithNoCase(location, "file://")
                                     ? pathOfFileUrl(location)
                                     : location;
        text = readDescriptionFile(path, limits_.maxDescriptionBytes);
      }
      description_ = parseWsdl(text);
      loadError_.clear();
    } catch (const SoapError& e) {
      // Error texts reach the user (the host shows them): a user name and
      // password in the location, or in a URL the transport names, are not
      // shown.
      loadError_ = withoutUrlCredentials(
          "Cannot load the service description \"" + location + "\": " +
          e.what());
      throw SoapError(loadError_);
    }
  }

  void ConnectorProperty(const std::string& name, std::int32_t value) override {
    if (name != "Timeout")
      throw SoapError("Unknown connector property \"" + name + "\"");
    if (value < 0)
      throw SoapError("The connector property Timeout must not be negative");
    timeoutMs_ = value;
  }

  std::string call(const std::string& method,
                   const std::vector<Argument*>& args) override {
    fault_ = Fault{};
    try {
      return callOrThrow(method, args);
    } catch (const SoapError& e) {
      // The endpoint may carry credentials, as the location may.
      throw SoapError(withoutUrlCredentials(capitalised(e.what())));
    } catch (const std::bad_alloc&) {
      throw SoapError("Not enough memory for the call to \"" + method + "\"");
    }
  }

  std::string faultcode() const override { return fault_.code; }
  std::string faultstring() const override { return fault_.string; }
  std::string faultactor() const override { return fault_.actor; }
  std::string detail() const override { return fault_.detail; }

 private:
  std::string callOrThrow(const std::string& method,
                          const std::vector<Argument*>& args) {
    if (!description_)
      throw SoapError(loadError_.empty()
                          ? "no service description is loaded (mssoapinit "
                            "was not called)"
                          : "no service description is loaded. " + loadError_);
    auto it = description_->operations.find(method);
    if (it == description_->operations.end()) {
      std::string offered;
      for (auto& [name, op] : description_->operations)
        offered += (offered.empty() ? "" : ", ") + name;
      throw SoapError("the service description has no operation \"" + method +
                      "\"" +
                      (offered.empty() ? "" : " (it offers " + offered + ")"));
    }
    const Operation& op = it->second;
    CallPlan plan = planCall(op, args);
    std::string request = buildRequest(plan);
    const std::string& url = description_->endpoint;
    HttpResponse response =
        transport_->post(url, op.soapAction, "text/xml; charset=utf-8",
                         std::move(request), timeoutMs_,
                         limits_.maxResponseBytes);
    std::string status = "HTTP " + std::to_string(response.status) +
                         (response.reason.empty() ? "" : " " + response.reason);
    const bool ok = response.status >= 200 && response.status <= 299;
    if (response.body.empty())
      throw SoapError(ok ? "the server at " + url + " sent an empty reply (" +
                               status + ")"
                         : "the server at " + url + " answered " + status);
    // Under an error status the reply is read only for a fault: it is
    // decoded against copies so that no argument changes.
    std::vector<Argument> scratch;
    CallPlan readPlan = plan;
    if (!ok) {
      scratch.reserve(args.size());
      for (auto* a : plan.args) scratch.push_back(*a);
      for (std::size_t i = 0; i < scratch.size(); ++i)
        readPlan.args[i] = &scratch[i];
    }
    Reply reply;
    try {
      reply = decodeResponse(readPlan, response.body);
    } catch (const SoapError& e) {
      if (!ok)
        throw SoapError(
            "the server at " + url + " answered " + status +
            " without a SOAP fault" +
            (response.contentType.empty()
                 ? ""
                 : " (Content-Type " + response.contentType + ")"));
      throw SoapError("the reply from " + url + " cannot be used: " + e.what());
    }
    if (reply.isFault) {
      fault_ = reply.fault;
      throw SoapError("the server at " + url + " returned a SOAP fault: " +
                      fault_.code + ": " + fault_.string +
                      (fault_.actor.empty() ? "" : " (actor " + fault_.actor + ")"));
    }
    if (!ok)
      throw SoapError("the server at " + url + " answered " + status);
    return reply.result;
  }

  std::unique_ptr<HttpTransport> transport_;
  ClientLimits limits_;
  std::optional<ServiceDescription> description_;
  std::string loadError_;
  std::int32_t timeoutMs_ = 0;
  Fault fault_;
};

}  // namespace

std::unique_ptr<SoapClient> createClientWithTransport(
    std::unique_ptr<HttpTransport> transport, ClientLimits limits) {
  return std::make_unique<SoapClientImpl>(std::move(transport), limits);
}

// Programmatic identifiers are compared without regard to case, as the
// platform's object registry does.
std::unique_ptr<SoapClient> createObject(const std::string& progId,
                                         ExchangeLog* log) {
  if (progId.size() != std::strlen("mssoap.soapclient") ||
      !startsWithNoCase(progId, "mssoap.soapclient"))
    throw SoapError("Unknown programmatic identifier \"" + progId + "\"");
  std::unique_ptr<HttpTransport> transport = makeHttpTransport();
  if (log != nullptr) transport = makeTracingTransport(std::move(transport), *log);
  return createClientWithTransport(std::move(transport));
}

}  // namespace soap
