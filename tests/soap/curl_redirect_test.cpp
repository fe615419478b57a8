// The libcurl transport against a loopback TLS server that redirects: a
// description fetched over https follows redirects to https only. The
// server's own certificate (tests/soap/tls/) is trusted for these tests
// alone, through CurlSettings::caFile; every check stays on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calc_server.h"
#include "soap/http_transport.h"
#include "soap/soap_client.h"

namespace soap {
namespace {

class RedirectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::bypassProxyForLoopback();
    calc_ = new testing::CalcServer(OROVELA_SYSTEM_PYTHON, CALC_SERVER_SCRIPT);
    tls_ = new testing::CalcServer(
        OROVELA_SYSTEM_PYTHON, TLS_SERVER_SCRIPT,
        {TLS_DIR "/loopback-cert.pem", TLS_DIR "/loopback-key.pem",
         calc_->base()});
  }
  static void TearDownTestSuite() {
    delete tls_;
    delete calc_;
  }
  static std::string secure(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(tls_->port()) + path;
  }
  static std::unique_ptr<HttpTransport> trusting() {
    return makeCurlTransport(CurlSettings{TLS_DIR "/loopback-cert.pem"});
  }

  static testing::CalcServer* calc_;
  static testing::CalcServer* tls_;
};

testing::CalcServer* RedirectTest::calc_ = nullptr;
testing::CalcServer* RedirectTest::tls_ = nullptr;

// The test certificate is trusted only where it is named, and a redirect
// that stays on https is followed.
TEST_F(RedirectTest, HttpsToHttpsIsFollowed) {
  EXPECT_EQ(trusting()->get(secure("/to-https"), 10000, 1 << 20),
            "<?xml version=\"1.0\"?><seguro/>\n");
  try {
    makeCurlTransport()->get(secure("/description"), 10000, 1 << 20);
    ADD_FAILURE() << "an untrusted certificate was accepted";
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("the exchange with " +
                                         secure("/description") + " failed"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(RedirectTest, HttpsToHttpIsRefused) {
  const std::string from = secure("/to-http/wsdl/rpc-encoded/normal");
  const std::string to = calc_->wsdlUrl("rpc-encoded", "normal");
  // The target itself is a description that loads.
  EXPECT_NO_THROW(trusting()->get(to, 10000, 1 << 24));
  try {
    trusting()->get(from, 10000, 1 << 24);
    ADD_FAILURE() << "the redirect to " << to << " was followed";
  } catch (const SoapError& e) {
    EXPECT_EQ(std::string(e.what()),
              "the exchange with " + from + " failed: it redirects from "
              "https to " + to + ", which is not followed");
  }
  auto client = createClientWithTransport(trusting());
  try {
    client->mssoapinit(from);
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot load the service description \"" + from +
                  "\": the exchange with " + from + " failed: it redirects "
                  "from https to " + to + ", which is not followed");
  }
}

}  // namespace
}  // namespace soap
