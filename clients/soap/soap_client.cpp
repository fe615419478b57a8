#include "soap/soap_client.h"

namespace soap {
namespace {

class PendingClient final : public SoapClient {
 public:
  void ClientProperty(const std::string&, bool) override {}
  void mssoapinit(const std::string&) override {}
  void ConnectorProperty(const std::string&, std::int32_t) override {}
  std::string call(const std::string&, const std::vector<Argument*>&) override {
    throw SoapError("SOAP client not available in this build");
  }
  std::string faultcode() const override { return {}; }
  std::string faultstring() const override { return {}; }
  std::string faultactor() const override { return {}; }
  std::string detail() const override { return {}; }
};

}  // namespace

std::unique_ptr<SoapClient> createObject(const std::string& progId) {
  if (progId != "MSSOAP.SoapClient")
    throw SoapError("Unknown programmatic identifier \"" + progId + "\"");
  return std::make_unique<PendingClient>();
}

}  // namespace soap
