// The SOAP client against the project's real calculation server on
// loopback, in every binding style and failure mode it offers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "calc_server.h"
#include "soap/http_transport.h"
#include "soap/soap_client.h"

namespace soap {
namespace {

testing::CalcServer* server = nullptr;

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    testing::bypassProxyForLoopback();
    server = new testing::CalcServer(OROVELA_SYSTEM_PYTHON,
                                     CALC_SERVER_SCRIPT);
  }
  void TearDown() override {
    delete server;
    server = nullptr;
  }
};

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

int closedPort() { return testing::closedLoopbackPort(); }

std::string fetch(const std::string& url) {
  return makeHttpTransport()->get(url, 10000, 1 << 24);
}

std::string privateDir() { return testing::privateDirectory(); }

// The tls call: header1, header2, inVector1, inVector2 and six outs.
struct TlsCall {
  std::vector<Argument> args{std::string("ab"), std::string("c"),
                             std::vector<double>{1.5, 2},
                             std::vector<double>{},
                             0.0, 0.0, std::vector<double>{},
                             0.0, 0.0, std::vector<double>{}};
  std::vector<Argument*> refs() {
    std::vector<Argument*> r;
    for (auto& a : args) r.push_back(&a);
    return r;
  }
  const std::vector<double>& vec(int i) const {
    return std::get<std::vector<double>>(args[i]);
  }
  double num(int i) const { return std::get<double>(args[i]); }
};

std::unique_ptr<SoapClient> clientFor(const std::string& location) {
  auto c = createObject("MSSOAP.SoapClient");
  c->ClientProperty("ServerHTTPRequest", true);
  c->mssoapinit(location);
  c->ConnectorProperty("Timeout", 60000);
  return c;
}

void expectNoFault(const SoapClient& c) {
  EXPECT_EQ(c.faultcode(), "");
  EXPECT_EQ(c.faultstring(), "");
  EXPECT_EQ(c.faultactor(), "");
  EXPECT_EQ(c.detail(), "");
}

// The server's outputs are a fixed function of the in arguments by
// position (see tests/server/README.md): flat = [2, 1, 2, 1.5, 2, 0].
void expectDefaultTlsOutputs(const TlsCall& t) {
  EXPECT_EQ(t.num(4), 1);
  EXPECT_EQ(t.num(5), 6);
  EXPECT_EQ(t.vec(6), (std::vector<double>{102, 101, 102, 101.5, 102, 100}));
  EXPECT_EQ(t.num(7), 2);
  EXPECT_EQ(t.num(8), 6);
  EXPECT_EQ(t.vec(9), (std::vector<double>{202, 201, 202, 201.5, 202, 200, 203,
                                           202, 203, 202.5, 203, 201}));
  // In arguments are left as they were.
  EXPECT_EQ(t.vec(2), (std::vector<double>{1.5, 2}));
}

class StyleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StyleTest, TlsCall) {
  auto c = clientFor(server->wsdlUrl(GetParam(), "normal"));
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "ok");
  expectDefaultTlsOutputs(t);
  expectNoFault(*c);
  // The HTTP request as the server saw it.
  std::string record = fetch(server->base() + "/last-call");
  EXPECT_NE(record.find("\"soapAction\": \"\\\"urn:OrovelaCalculo#tls\\\"\""),
            std::string::npos)
      << record.substr(0, 400);
  EXPECT_NE(record.find("\"contentType\": \"text/xml; charset=utf-8\""),
            std::string::npos);
}

// The same client object serves a second call; a count that leaves out
// the return part is told in the operation's own terms.
TEST_P(StyleTest, SecondCallAndArgumentCount) {
  auto c = clientFor(server->wsdlUrl(GetParam(), "normal"));
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "ok");
  TlsCall again;
  EXPECT_EQ(c->call("tls", again.refs()), "ok");
  expectDefaultTlsOutputs(again);
  try {
    c->call("MLCV", t.refs());
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "The operation \"MLCV\" takes 13 arguments but the call passes 10");
  }
}

// Integer counts into int32 arguments, and a text argument in position 3.
TEST_P(StyleTest, IsoCallWithIntegerCounts) {
  auto c = clientFor(server->wsdlUrl(GetParam(), "normal"));
  std::vector<Argument> args{std::string("h"), std::string(""),
                             std::string("sel")};
  for (int i = 0; i < 4; ++i) args.emplace_back(std::vector<double>{});
  args.emplace_back(0.5);
  for (int i = 0; i < 4; ++i) args.emplace_back(std::vector<double>{});
  for (int g = 0; g < 3; ++g) {
    args.emplace_back(std::int32_t{0});
    args.emplace_back(std::int32_t{0});
    args.emplace_back(std::vector<double>{});
  }
  std::vector<Argument*> refs;
  for (auto& a : args) refs.push_back(&a);
  ASSERT_EQ(refs.size(), 21u);
  EXPECT_EQ(c->call("ISO", refs), "ok");
  // flat = [1, 0, 3, 0, 0, 0, 0, 0.5, 0, 0, 0, 0]: L = 12.
  EXPECT_EQ(std::get<std::int32_t>(args[12]), 1);
  EXPECT_EQ(std::get<std::int32_t>(args[13]), 12);
  EXPECT_EQ(std::get<std::int32_t>(args[18]), 3);
  const auto& grid3 = std::get<std::vector<double>>(args[20]);
  ASSERT_EQ(grid3.size(), 36u);
  EXPECT_EQ(grid3[7], 300.5);
  EXPECT_EQ(grid3[35], 302);
}

// Special and extreme doubles come back exactly, through the plan
// mechanism that fixes the server's outputs.
TEST_P(StyleTest, SpecialDoublesComeBackExactly) {
  auto c = clientFor(server->wsdlUrl(GetParam(), "normal"));
  TlsCall t;
  t.args[1] = std::string(
      "plan:{\"reply\":\"hecho\",\"outRows1\":2.5,\"outCols1\":-0.1,"
      "\"outGrid1\":[1,-2.5e-300,\"INF\",\"-INF\",\"NaN\",5e-324,"
      "1.7976931348623157e308,0.1]}");
  EXPECT_EQ(c->call("tls", t.refs()), "hecho");
  EXPECT_EQ(t.num(4), 2.5);
  EXPECT_EQ(t.num(5), -0.1);
  const auto& g = t.vec(6);
  ASSERT_EQ(g.size(), 8u);
  EXPECT_EQ(g[1], -2.5e-300);
  EXPECT_EQ(g[2], std::numeric_limits<double>::infinity());
  EXPECT_EQ(g[3], -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(g[4]));
  EXPECT_EQ(g[5], 5e-324);
  EXPECT_EQ(g[6], std::numeric_limits<double>::max());
  EXPECT_EQ(g[7], 0.1);
  EXPECT_TRUE(t.vec(9).empty());
}

// Many elements each way: the request is sent in one piece and the reply
// arrives in many.
TEST_P(StyleTest, LargeVectorsBothWays) {
  auto c = clientFor(server->wsdlUrl(GetParam(), "normal"));
  TlsCall t;
  std::vector<double> big(20000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = i * 0.25 - 7;
  t.args[2] = big;
  EXPECT_EQ(c->call("tls", t.refs()), "ok");
  // flat = [2, 1, 20000, big..., 0]: L = 20004.
  ASSERT_EQ(t.num(5), 20004);
  ASSERT_EQ(t.vec(9).size(), 40008u);
  EXPECT_EQ(t.vec(6)[3 + 12345], big[12345] + 100);
  EXPECT_EQ(t.vec(9)[20004 + 3 + 999], big[999] + 201);
}

// The error reply is a successful call: its text is the return value.
TEST_P(StyleTest, ErrorReplyIsReturnedAsText) {
  auto c = clientFor(server->wsdlUrl(GetParam(), "error-reply"));
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "error: datos insuficientes");
  expectNoFault(*c);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, StyleTest,
                         ::testing::Values("rpc-encoded", "rpc-literal",
                                           "doc-literal"),
                         [](const auto& info) {
                           std::string n = info.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// A namespace with an `&` (kept by the parser as a reference): the
// definitions are found through it, and the request declares it escaped so
// that the server reads the same URI and answers in it. rpc/encoded only:
// the server's own SoapServer resolves no schema type of such a namespace,
// so in the literal styles it cannot answer.
TEST(NamespaceTest, AmpersandInTheNamespace) {
  auto c = clientFor(server->wsdlUrl("rpc-encoded", "normal",
                                     "ns=urn%3ALit%3Fa%3D1%26b%3D2"));
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "ok");
  expectDefaultTlsOutputs(t);
  std::string record = fetch(server->base() + "/last-call");
  EXPECT_NE(record.find("xmlns:ns1=\\\"urn:Lit?a=1&amp;b=2\\\""),
            std::string::npos)
      << record.substr(0, 1200);
  EXPECT_EQ(record.find("&#38;"), std::string::npos);
}

TEST(MultiRefTest, HrefAccessorsAndSharedValues) {
  auto c = clientFor(server->wsdlUrl("rpc-encoded", "multiref"));
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "ok");
  expectDefaultTlsOutputs(t);
}

TEST(FaultTest, FaultPropertiesAreSetWhateverTheStatus) {
  for (const char* mode : {"fault", "http500-fault"}) {
    auto c = clientFor(server->wsdlUrl("rpc-encoded", mode));
    TlsCall t;
    try {
      c->call("tls", t.refs());
      ADD_FAILURE() << mode;
    } catch (const SoapError& e) {
      EXPECT_NE(std::string(e.what()).find(
                    "returned a SOAP fault: SOAP-ENV:Server: fallo simulado "
                    "del servidor de calculo"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(c->faultcode(), "SOAP-ENV:Server") << mode;
    EXPECT_EQ(c->faultstring(), "fallo simulado del servidor de calculo");
    EXPECT_EQ(c->faultactor(), "urn:OrovelaCalculo:servidor-de-pruebas");
    EXPECT_EQ(c->detail(), "operacion tls: fallo simulado");
    EXPECT_TRUE(t.vec(6).empty());
  }
}

// Failures that are not SOAP faults: the description says what went wrong
// and the four fault properties stay empty, also after an earlier fault.
TEST(FailureTest, BrokenRepliesAreReportedPlainly) {
  struct Case {
    const char* mode;
    const char* message;
  } cases[] = {
      {"http500",
       "answered HTTP 500 Internal Server Error without a SOAP fault"},
      {"not-xml", "cannot be used: the response is not well-formed XML"},
      {"truncated", "cannot be used: the response is not well-formed XML"},
      {"bomb", "the response carries a DOCTYPE declaration"},
      {"xxe", "the response carries a DOCTYPE declaration"},
  };
  for (const Case& k : cases) {
    auto c = clientFor(server->wsdlUrl("rpc-encoded", k.mode));
    TlsCall t;
    try {
      c->call("tls", t.refs());
      ADD_FAILURE() << k.mode;
    } catch (const SoapError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(k.message), std::string::npos) << k.mode << ": " << what;
      EXPECT_NE(what.find(server->base()), std::string::npos) << what;
      EXPECT_EQ(what.find("OROVELA-XXE-MARKER"), std::string::npos);
    }
    expectNoFault(*c);
    EXPECT_TRUE(t.vec(6).empty()) << k.mode;
  }
}

TEST(FailureTest, FaultPropertiesAreClearedByTheNextCall) {
  auto c = clientFor(server->wsdlUrl("doc-literal", "fault"));
  TlsCall t;
  EXPECT_THROW(c->call("tls", t.refs()), SoapError);
  EXPECT_FALSE(c->faultstring().empty());
  EXPECT_THROW(c->call("NOPE", t.refs()), SoapError);
  expectNoFault(*c);
}

TEST(FailureTest, TimeOutSaysTheLimit) {
  auto c = clientFor(server->wsdlUrl("rpc-encoded", "slow", "delay=5"));
  c->ConnectorProperty("Timeout", 500);
  TlsCall t;
  try {
    c->call("tls", t.refs());
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("did not complete within the time "
                                         "limit of 500 ms"),
              std::string::npos)
        << e.what();
  }
  expectNoFault(*c);
}

TEST(FailureTest, UnreachableServers) {
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort());
  struct Case {
    std::string location;
    const char* message;
  } cases[] = {
      {"http://" + closed + "/wsdl", "cannot reach the server at http://" },
      {"https://" + closed + "/wsdl", "cannot reach the server at https://"},
      // TLS spoken to a plain HTTP server fails cleanly as well.
      {"https://127.0.0.1:" + std::to_string(server->port()) +
           "/wsdl/rpc-encoded/normal",
       "failed"},
  };
  for (const Case& k : cases) {
    auto c = createObject("MSSOAP.SoapClient");
    try {
      c->mssoapinit(k.location);
      ADD_FAILURE() << k.location;
    } catch (const SoapError& e) {
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos)
          << e.what();
    }
    // The call then says that no description is loaded, and why.
    TlsCall t;
    try {
      c->call("tls", t.refs());
      ADD_FAILURE();
    } catch (const SoapError& e) {
      EXPECT_NE(std::string(e.what()).find("No service description is loaded"),
                std::string::npos)
          << e.what();
    }
    expectNoFault(*c);
  }

  // A description whose endpoint is down.
  std::string wsdl = fetch(server->wsdlUrl("rpc-literal", "normal"));
  auto pos = wsdl.find(server->base());
  ASSERT_NE(pos, std::string::npos);
  wsdl.replace(pos, server->base().size(), "http://" + closed);
  std::string dir = privateDir();
  std::string path = dir + "/down.wsdl";
  std::ofstream(path) << wsdl;
  auto c = clientFor(path);
  TlsCall t;
  try {
    c->call("tls", t.refs());
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot reach the server at http://" +
                                         closed + "/soap/rpc-literal/normal"),
              std::string::npos)
        << e.what();
  }
  std::filesystem::remove_all(dir);
}

// A call the server records, so that a later look at /last-call tells
// whether anything was sent after it.
void recordMarkerCall(const std::string& marker) {
  auto c = clientFor(server->wsdlUrl("rpc-encoded", "normal"));
  TlsCall t;
  t.args[0] = marker;
  ASSERT_EQ(c->call("tls", t.refs()), "ok");
}

void expectNothingSentSince(const std::string& marker) {
  const std::string record = fetch(server->base() + "/last-call");
  EXPECT_NE(record.find("\"header1\": \"" + marker + "\""), std::string::npos)
      << record.substr(0, 400);
  EXPECT_EQ(record.find("X-Injected"), std::string::npos);
}

std::string regressionFile(const std::string& name) {
  std::ifstream in(std::string(REGRESSION_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A description kept from fuzzing whose soapAction would end its header
// line and add one of its own: the operation is not callable, and nothing
// reaches the server.
TEST(HeaderTest, SoapActionWithLineEndsIsNeverSent) {
  std::string wsdl = regressionFile("wsdl/wsdl-soapaction-crlf.wsdl");
  const std::string address = "http://127.0.0.1:18781/soap";
  auto at = wsdl.find(address);
  ASSERT_NE(at, std::string::npos);
  wsdl.replace(at, address.size(), server->base() + "/soap/rpc-encoded/normal");
  const std::string dir = privateDir();
  const std::string path = dir + "/crlf.wsdl";
  std::ofstream(path, std::ios::binary) << wsdl;

  recordMarkerCall("antes-de-soapaction");
  auto c = clientFor(path);
  TlsCall t;
  try {
    c->call("tls", t.refs());
    ADD_FAILURE() << "the call was made";
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "The operation \"tls\" cannot be called: its soapAction "
                 "holds the control character 0x0D at byte 10, which an HTTP "
                 "request cannot carry");
  }
  expectNoFault(*c);
  EXPECT_TRUE(t.vec(6).empty());
  expectNothingSentSince("antes-de-soapaction");
  std::filesystem::remove_all(dir);
}

// The transport checks every header value it is handed, whoever built it.
TEST(HeaderTest, TheTransportRefusesControlCharactersBeforeSending) {
  const std::string url = server->base() + "/soap/rpc-encoded/normal";
  const std::string envelope =
      "<?xml version=\"1.0\"?><e:Envelope "
      "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/>"
      "</e:Envelope>";
  struct Case {
    std::string url, action, type, message;
  } cases[] = {
      {url, "urn:x\r\nX-Injected: yes", "text/xml",
       "the soapAction holds the control character 0x0D at byte 6"},
      {url, "urn:x", "text/xml\r\n\r\nX-Injected",
       "the content type holds the control character 0x0D at byte 9"},
      {url + "\r\nX-Injected: yes", "urn:x", "text/xml",
       "the address holds the control character 0x0D at byte " +
           std::to_string(url.size() + 1)},
  };
  recordMarkerCall("antes-del-transporte");
  for (const Case& k : cases) {
    try {
      makeHttpTransport()->post(k.url, k.action, k.type, envelope, 10000, 1 << 20);
      ADD_FAILURE() << k.message;
    } catch (const SoapError& e) {
      EXPECT_EQ(std::string(e.what()),
                k.message + ", which an HTTP request cannot carry");
    }
  }
  EXPECT_THROW(makeHttpTransport()->get(url + "\n", 10000, 1 << 20), SoapError);
  expectNothingSentSince("antes-del-transporte");
}

// The soapAction travels as an HTTP quoted string: a quote or backslash
// in it is escaped, so that the server reads the value the description
// gives.
TEST(HeaderTest, SoapActionIsSentAsAQuotedString) {
  const std::string url = server->base() + "/soap/rpc-encoded/normal";
  makeHttpTransport()->post(url, "urn:a\"b\\c", "text/xml; charset=utf-8",
                            "<x/>", 10000, 1 << 20);
  const std::string record = fetch(server->base() + "/last-call");
  EXPECT_NE(record.find(R"("soapAction": "\"urn:a\\\"b\\\\c\"")"),
            std::string::npos)
      << record.substr(0, 400);
}

// A file: URL spells blanks and other bytes as percent-escapes; on
// Windows it names a drive ("file:///C:/...").
TEST(LocationTest, FileUrlWithPercentEscapes) {
  const std::string dir = privateDir();
  const std::string folder = dir + "/wsdl dir";
  std::filesystem::create_directory(
      std::filesystem::path(std::u8string(folder.begin(), folder.end())));
  const std::string path = folder + "/calc tls%.wsdl";
  std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())),
                std::ios::binary)
      << fetch(server->wsdlUrl("rpc-literal", "normal"));
  std::string url = "file://";
  if (path[0] != '/') url += '/';
  for (char ch : path) {
    if (ch == ' ') url += "%20";
    else if (ch == '%') url += "%25";
    else if (ch == '\\') url += '/';
    else url += ch;
  }
  auto c = clientFor(url);
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "ok") << url;
  expectDefaultTlsOutputs(t);
  std::filesystem::remove_all(
      std::filesystem::path(std::u8string(dir.begin(), dir.end())));
}

// The host passes the command line with its quotes, as Windows quotes a
// path with blanks.
TEST(LocationTest, QuotedFilePath) {
  std::string dir = privateDir();
  std::string path = dir + "/con blancos.wsdl";
  std::ofstream(path) << fetch(server->wsdlUrl("doc-literal", "normal"));
  auto c = clientFor("\"" + path + "\"");
  TlsCall t;
  EXPECT_EQ(c->call("tls", t.refs()), "ok");
  expectDefaultTlsOutputs(t);
  std::filesystem::remove_all(dir);

  auto missing = createObject("MSSOAP.SoapClient");
  try {
    missing->mssoapinit("\"" + path + "\"");
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open the service description "
                                         "file '" + path + "'"),
              std::string::npos)
        << e.what();
  }
}

TEST(LimitTest, OversizedReplyIsRefused) {
  ClientLimits limits;
  limits.maxResponseBytes = 4096;
  auto c = createClientWithTransport(makeHttpTransport(), limits);
  c->mssoapinit(server->wsdlUrl("rpc-encoded", "normal"));
  TlsCall t;
  t.args[2] = std::vector<double>(2000, 1.0);
  try {
    c->call("tls", t.refs());
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("exceeds the limit of 4096 bytes"),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(t.vec(6).empty());
}

TEST(ClientTest, PropertiesAndOperationNames) {
  EXPECT_THROW(createObject("MSSOAP.SoapClient30"), SoapError);
  EXPECT_THROW(createObject(""), SoapError);
  EXPECT_NE(createObject("mssoap.soapclient"), nullptr);
  auto c = clientFor(server->wsdlUrl("rpc-encoded", "normal"));
  EXPECT_THROW(c->ClientProperty("Other", true), SoapError);
  EXPECT_THROW(c->ConnectorProperty("EndPointURL", 1), SoapError);
  TlsCall t;
  try {
    c->call("TLS", t.refs());  // names are case-sensitive
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("has no operation \"TLS\""),
              std::string::npos);
  }
  t.args.pop_back();
  try {
    c->call("tls", t.refs());
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "The operation \"tls\" takes 10 arguments but the call passes 9");
  }
}

}  // namespace
}  // namespace soap
