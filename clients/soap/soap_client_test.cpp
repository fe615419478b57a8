// The client object over a stand-in transport, for replies the real
// calculation server cannot be made to send.
#include "soap/soap_client.h"

#include <gtest/gtest.h>

#include "soap/http_transport.h"
#include "soap/test_support.h"
#include "soap/tracing_transport.h"

namespace soap {
namespace {

struct Scripted {
  HttpResponse reply;
  std::string description = testing::fixture("rpc_literal.wsdl");
  std::string getError;  // thrown by get() when set
  std::string lastUrl, lastAction, lastBody, lastGet;
  std::int32_t lastTimeout = -1;
};

class ScriptedTransport final : public HttpTransport {
 public:
  explicit ScriptedTransport(Scripted* s) : s_(s) {}
  HttpResponse post(const std::string& url, const std::string& soapAction,
                    const std::string&, std::string body,
                    std::int32_t timeoutMs, std::size_t) override {
    s_->lastUrl = url;
    s_->lastAction = soapAction;
    s_->lastBody = std::move(body);
    s_->lastTimeout = timeoutMs;
    return s_->reply;
  }
  std::string get(const std::string& url, std::int32_t, std::size_t) override {
    s_->lastGet = url;
    if (!s_->getError.empty()) throw SoapError(s_->getError);
    return s_->description;
  }

 private:
  Scripted* s_;
};

const char* kSumReply =
    "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
    "<e:Body><m:sumResponse xmlns:m='urn:Lit'><return>r</return>"
    "<total>3</total></m:sumResponse></e:Body></e:Envelope>";

TEST(SoapClientTest, RepliesWithoutUsableBody) {
  struct Case {
    long status;
    const char* reason;
    std::string body;
    const char* message;
  } cases[] = {
      {200, "OK", "", "sent an empty reply (HTTP 200 OK)"},
      {202, "Accepted", "", "sent an empty reply (HTTP 202 Accepted)"},
      {404, "Not Found", "", "answered HTTP 404 Not Found"},
      // A well-formed reply under an error status is not taken as success.
      {503, "Service Unavailable", kSumReply,
       "answered HTTP 503 Service Unavailable"},
  };
  for (const Case& k : cases) {
    Scripted s;
    s.reply.status = k.status;
    s.reply.reason = k.reason;
    s.reply.body = k.body;
    auto c = createClientWithTransport(std::make_unique<ScriptedTransport>(&s));
    c->mssoapinit("\"http://calc.example/desc?wsdl\"");
    EXPECT_EQ(s.lastGet, "http://calc.example/desc?wsdl");
    Argument values = std::vector<double>{1};
    Argument total = 0.0;
    try {
      c->call("sum", {&values, &total});
      ADD_FAILURE() << k.message;
    } catch (const SoapError& e) {
      EXPECT_EQ(std::string(e.what()),
                "The server at http://127.0.0.1:9/soap11 " +
                    std::string(k.message));
    }
    EXPECT_EQ(std::get<double>(total), 0.0);
    EXPECT_EQ(c->faultstring(), "");
  }
}

TEST(SoapClientTest, PassesEndpointActionAndTimeout) {
  Scripted s;
  s.reply.status = 200;
  s.reply.body = kSumReply;
  auto c = createClientWithTransport(std::make_unique<ScriptedTransport>(&s));
  c->mssoapinit(" \"http://calc.example/desc?wsdl\" ");
  EXPECT_EQ(s.lastGet, "http://calc.example/desc?wsdl");
  c->ConnectorProperty("Timeout", 6000000);
  Argument values = std::vector<double>{1, 2};
  Argument total = 0.0;
  EXPECT_EQ(c->call("sum", {&values, &total}), "r");
  EXPECT_EQ(std::get<double>(total), 3.0);
  EXPECT_EQ(s.lastUrl, "http://127.0.0.1:9/soap11");
  EXPECT_EQ(s.lastAction, "");
  EXPECT_EQ(s.lastTimeout, 6000000);
  EXPECT_NE(s.lastBody.find("<values><item>1</item><item>2</item></values>"),
            std::string::npos);
}

// A log that records the exchange, or throws at every record: either way
// the call's outcome is the transport's.
struct RecordingLog : ExchangeLog {
  void request(std::string_view method, std::string_view url,
               std::string_view headers, std::string_view body) override {
    if (throws) throw std::runtime_error("disk full");
    seen += std::string(method) + " " + std::string(url) + "\n" +
            std::string(headers) + std::string(body) + "\n";
  }
  void response(const HttpResponse& r, double) override {
    if (throws) throw std::runtime_error("disk full");
    seen += "reply " + std::to_string(r.status) + " " + r.body + "\n";
  }
  void failure(std::string_view what, double) override {
    if (throws) throw std::runtime_error("disk full");
    seen += "failed " + std::string(what) + "\n";
  }
  bool throws = false;
  std::string seen;
};

TEST(SoapClientTest, TracedExchangesKeepTheirOutcome) {
  for (bool throws : {false, true}) {
    Scripted s;
    s.reply.status = 200;
    s.reply.body = kSumReply;
    RecordingLog log;
    log.throws = throws;
    auto c = createClientWithTransport(makeTracingTransport(
        std::make_unique<ScriptedTransport>(&s), log));
    c->mssoapinit("http://calc.example/desc?wsdl");
    Argument values = std::vector<double>{1, 2};
    Argument total = 0.0;
    EXPECT_EQ(c->call("sum", {&values, &total}), "r") << throws;
    EXPECT_EQ(std::get<double>(total), 3.0);
    EXPECT_NE(s.lastBody.find("<item>2</item>"), std::string::npos)
        << "the request reaches the transport whole";
    if (throws) continue;
    EXPECT_EQ(log.seen.find("GET http://calc.example/desc?wsdl\n"), 0u) << log.seen;
    EXPECT_NE(log.seen.find("POST http://127.0.0.1:9/soap11\nContent-Type: "
                            "text/xml; charset=utf-8\r\nSOAPAction: \"\"\r\n"
                            "<?xml"),
              std::string::npos) << log.seen;
    EXPECT_NE(log.seen.find(std::string("reply 200 ") + kSumReply), std::string::npos);
  }
}

// The host shows error texts to the user: a user name and password in the
// description's location, in its endpoint, or in a URL the transport names
// are left out of them, but are still what the exchange uses.
TEST(SoapClientTest, ErrorTextsShowNoCredentials) {
  Scripted s;
  s.getError = "cannot reach the server at http://ana:s3cr%40t@calc.example/d: "
               "Could not resolve host: calc.example";
  auto c = createClientWithTransport(std::make_unique<ScriptedTransport>(&s));
  const std::string shown =
      "Cannot load the service description \"http://<removed>@calc.example/d\": "
      "cannot reach the server at http://<removed>@calc.example/d: Could not "
      "resolve host: calc.example";
  try {
    c->mssoapinit("http://ana:s3cr%40t@calc.example/d");
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_EQ(e.what(), shown);
  }
  EXPECT_EQ(s.lastGet, "http://ana:s3cr%40t@calc.example/d");
  Argument values = std::vector<double>{1};
  try {
    c->call("sum", {&values});
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_EQ(e.what(), "No service description is loaded. " + shown);
  }

  s.getError.clear();
  const std::string endpoint = "http://127.0.0.1:9/soap11";
  const std::size_t at = s.description.find(endpoint);
  ASSERT_NE(at, std::string::npos);
  s.description.replace(at, endpoint.size(), "http://ana:pw@127.0.0.1:9/soap11");
  s.reply.status = 500;
  s.reply.reason = "Internal Server Error";
  s.reply.body = "not a fault";
  c->mssoapinit("http://calc.example/d");
  Argument total = 0.0;
  try {
    c->call("sum", {&values, &total});
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The server at http://<removed>@127.0.0.1:9/soap11 answered HTTP "
              "500 Internal Server Error without a SOAP fault");
  }
  EXPECT_EQ(s.lastUrl, "http://ana:pw@127.0.0.1:9/soap11");
}

TEST(SoapClientTest, CallWithoutDescription) {
  Scripted s;
  auto c = createClientWithTransport(std::make_unique<ScriptedTransport>(&s));
  Argument a = 0.0;
  try {
    c->call("sum", {&a});
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "No service description is loaded (mssoapinit was not called)");
  }
  EXPECT_THROW(c->ConnectorProperty("Timeout", -1), SoapError);
}

}  // namespace
}  // namespace soap
