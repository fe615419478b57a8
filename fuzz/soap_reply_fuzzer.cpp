// Reply decoding: the input is the body of a SOAP response. It is decoded
// for one operation of each binding style, as the client decodes a reply
// to a call, and checked against libxml2's reading of the same document:
//
//   - when the plain-reply scanner accepts the document, libxml2 accepts it
//     too and builds the same tree;
//   - decoding the document gives what decoding it through libxml2 gives
//     (the same fault, return value and out arguments, bit for bit, or an
//     error in both). The libxml2 reading is forced by a comment after the
//     root element, which the scanner declines and which changes nothing
//     in a well-formed document and leaves a malformed one malformed;
//   - a reply that cannot be used changes no argument;
//   - the client, given the document as the body of an HTTP 200 reply,
//     returns or reports what decoding gives; as the body of an HTTP 500
//     reply it changes no argument, whatever the body holds.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "soap/envelope.h"
#include "soap/http_transport.h"
#include "soap/message_tree.h"
#include "soap/soap_client.h"
#include "soap/wsdl.h"

namespace {

using soap::Argument;
using soap::MessageTree;

struct Style {
  std::string fixture;
  soap::ServiceDescription description;
  std::string operation;
  std::vector<Argument> arguments;  // the kinds a client passes
};

std::string fixturePath(const std::string& name) {
  return std::string(SOAP_FIXTURE_DIR) + "/" + name;
}

soap::ServiceDescription fixtureDescription(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  return soap::parseWsdl(xml);
}

std::vector<Style> makeStyles() {
  std::vector<Style> styles;
  // header1, inVector1, scale (in/out), outRows1, outGrid1
  styles.push_back({"rpc_encoded.wsdl", fixtureDescription("rpc_encoded.wsdl"), "calc",
                    {std::string("h"), std::vector<double>{1.5, -2}, 0.25,
                     std::int32_t{0}, std::vector<double>{}}});
  // values; the return value by position, then total
  styles.push_back({"rpc_literal.wsdl", fixtureDescription("rpc_literal.wsdl"), "sum",
                    {std::vector<double>{1, 0.1}, 0.0}});
  // header1, xs, grid (in/out), count; count read into a double
  styles.push_back({"doc_literal.wsdl", fixtureDescription("doc_literal.wsdl"), "calc",
                    {std::string("h"), std::vector<double>{1, 2},
                     std::vector<double>{3}, 0.0}});
  return styles;
}

struct Outcome {
  bool failed = false;
  soap::Reply reply;
  std::vector<Argument> arguments;
};

Outcome decode(const Style& style, std::string_view xml) {
  Outcome out;
  out.arguments = style.arguments;
  std::vector<Argument*> refs;
  for (Argument& a : out.arguments) refs.push_back(&a);
  const soap::Operation& op = style.description.operations.at(style.operation);
  try {
    out.reply = soap::decodeResponse(soap::planCall(op, refs), xml);
  } catch (const soap::SoapError&) {
    out.failed = true;
  }
  return out;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameArgument(const Argument& a, const Argument& b) {
  if (a.index() != b.index()) return false;
  if (const auto* d = std::get_if<double>(&a)) {
    return sameBits(*d, std::get<double>(b));
  }
  if (const auto* v = std::get_if<std::vector<double>>(&a)) {
    const auto& w = std::get<std::vector<double>>(b);
    if (v->size() != w.size()) return false;
    for (std::size_t i = 0; i < v->size(); ++i) {
      if (!sameBits((*v)[i], w[i])) return false;
    }
    return true;
  }
  return a == b;
}

void checkSameOutcome(const Outcome& plain, const Outcome& general) {
  FUZZ_CHECK(plain.failed == general.failed,
             "decoding %s where libxml2's reading %s",
             plain.failed ? "failed" : "succeeded",
             general.failed ? "failed" : "succeeded");
  if (plain.failed) return;
  const soap::Reply& a = plain.reply;
  const soap::Reply& b = general.reply;
  FUZZ_CHECK(a.isFault == b.isFault && a.fault.code == b.fault.code &&
                 a.fault.string == b.fault.string &&
                 a.fault.actor == b.fault.actor &&
                 a.fault.detail == b.fault.detail && a.result == b.result,
             "fault or return value differ from libxml2's reading");
  for (std::size_t i = 0; i < plain.arguments.size(); ++i) {
    FUZZ_CHECK(sameArgument(plain.arguments[i], general.arguments[i]),
               "argument %zu differs from libxml2's reading", i + 1);
  }
}

void checkUnchanged(const std::vector<Argument>& now,
                    const std::vector<Argument>& before, const char* what) {
  for (std::size_t i = 0; i < now.size(); ++i) {
    FUZZ_CHECK(sameArgument(now[i], before[i]), "%s changed argument %zu",
               what, i + 1);
  }
}

// Answers every post with one reply; descriptions come from files.
class CannedTransport : public soap::HttpTransport {
 public:
  soap::HttpResponse reply;

  soap::HttpResponse post(const std::string&, const std::string&,
                          const std::string&, std::string, std::int32_t,
                          std::size_t) override {
    return reply;
  }
  std::string get(const std::string& url, std::int32_t,
                  std::size_t) override {
    throw soap::SoapError("no fetching " + url);
  }
};

struct Client {
  std::unique_ptr<soap::SoapClient> client;
  CannedTransport* transport;
};

Client makeClient(const Style& style) {
  auto transport = std::make_unique<CannedTransport>();
  Client c{nullptr, transport.get()};
  c.client = soap::createClientWithTransport(std::move(transport));
  c.client->mssoapinit(fixturePath(style.fixture));
  return c;
}

// The call through the client, with `body` as the reply under `status`,
// checked against what decoding `body` gave.
void checkClient(const Style& style, const Client& c, long status,
                 std::string_view body, const Outcome& decoded) {
  c.transport->reply.status = status;
  c.transport->reply.reason = status == 200 ? "OK" : "Internal Server Error";
  c.transport->reply.contentType = "text/xml; charset=utf-8";
  c.transport->reply.body.assign(body);
  std::vector<Argument> args = style.arguments;
  std::vector<Argument*> refs;
  for (Argument& a : args) refs.push_back(&a);
  std::string result;
  bool failed = false;
  try {
    result = c.client->call(style.operation, refs);
  } catch (const soap::SoapError&) {
    failed = true;
  }
  const bool fault = !decoded.failed && decoded.reply.isFault;
  if (fault) {
    FUZZ_CHECK(failed && c.client->faultcode() == decoded.reply.fault.code &&
                   c.client->faultstring() == decoded.reply.fault.string &&
                   c.client->faultactor() == decoded.reply.fault.actor &&
                   c.client->detail() == decoded.reply.fault.detail,
               "the client reports another fault than decoding gives");
  } else {
    FUZZ_CHECK(c.client->faultcode().empty() &&
                   c.client->faultstring().empty(),
               "fault properties set without a fault");
  }
  if (status != 200 || decoded.failed || fault) {
    FUZZ_CHECK(failed, "the call succeeds with HTTP %ld", status);
    checkUnchanged(args, style.arguments, "a failed call");
    return;
  }
  FUZZ_CHECK(!failed && result == decoded.reply.result,
             "the client's return value differs from decoding's");
  for (std::size_t i = 0; i < args.size(); ++i) {
    FUZZ_CHECK(sameArgument(args[i], decoded.arguments[i]),
               "the client's argument %zu differs from decoding's", i + 1);
  }
}

void checkSameTree(const MessageTree& a, MessageTree::Index i,
                   const MessageTree& b, MessageTree::Index j) {
  while (i != MessageTree::kNone || j != MessageTree::kNone) {
    FUZZ_CHECK(i != MessageTree::kNone && j != MessageTree::kNone,
               "element counts differ from libxml2's tree");
    FUZZ_CHECK(a.ns(i) == b.ns(j) && a.local(i) == b.local(j),
               "element {%.*s}%.*s read as {%.*s}%.*s",
               static_cast<int>(b.ns(j).size()), b.ns(j).data(),
               static_cast<int>(b.local(j).size()), b.local(j).data(),
               static_cast<int>(a.ns(i).size()), a.ns(i).data(),
               static_cast<int>(a.local(i).size()), a.local(i).data());
    FUZZ_CHECK(a.text(i) == b.text(j), "text of %.*s differs",
               static_cast<int>(a.local(i).size()), a.local(i).data());
    FUZZ_CHECK(a.hasId(i) == b.hasId(j) && a.id(i) == b.id(j) &&
                   a.hasHref(i) == b.hasHref(j) && a.href(i) == b.href(j) &&
                   a.isNil(i) == b.isNil(j) && a.isSparse(i) == b.isSparse(j),
               "attributes of %.*s differ",
               static_cast<int>(a.local(i).size()), a.local(i).data());
    checkSameTree(a, a.firstChild(i), b, b.firstChild(j));
    i = a.next(i);
    j = b.next(j);
  }
}

void checkScanner(std::string_view xml) {
  std::optional<MessageTree> plain = MessageTree::parsePlain(xml);
  if (!plain) return;
  std::optional<MessageTree> general;
  try {
    general.emplace(MessageTree::parseGeneral(xml, "reply"));
  } catch (const soap::SoapError& e) {
    FUZZ_CHECK(false, "the scanner accepts what libxml2 refuses: %s",
               e.what());
  }
  FUZZ_CHECK(plain->size() == general->size(),
             "%zu elements where libxml2 reads %zu", plain->size(),
             general->size());
  checkSameTree(*plain, plain->root(), *general, general->root());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const std::vector<Style> styles = makeStyles();
  static const std::vector<Client> clients = [] {
    std::vector<Client> made;
    for (const Style& style : styles) made.push_back(makeClient(style));
    return made;
  }();
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  checkScanner(xml);
  const std::string forced = std::string(xml) + "<!---->";
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const Style& style = styles[i];
    const Outcome decoded = decode(style, xml);
    if (decoded.failed || decoded.reply.isFault) {
      checkUnchanged(decoded.arguments, style.arguments, "a reply not used");
    }
    checkSameOutcome(decoded, decode(style, forced));
    checkClient(style, clients[i], 200, xml, decoded);
    checkClient(style, clients[i], 500, xml, decoded);
  }
  return 0;
}
