// Generated service descriptions: a description of one operation in one
// binding style (the first byte picks rpc/encoded, rpc/literal or
// document/literal) whose namespace and soapAction are made of the input's
// bytes (the rest of it, split at the first 0xFF), each byte read as the
// character of that code point and written raw, as a decimal or a
// hexadecimal reference, or as an entity, so that reserved characters (&,
// <, ", ', >, tab, line ends, DEL) come in every spelling. Checked beyond
// crashes:
// - the description is read, with the namespace and the soapAction as
//   written, decoded;
// - the operation is not callable exactly when its soapAction holds a
//   control character, and then says so;
// - a callable operation's request is well-formed and its elements are in
//   that namespace, and a response in that namespace is read.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "soap/envelope.h"
#include "soap/http_header.h"
#include "soap/message_tree.h"
#include "soap/soap_client.h"
#include "soap/wsdl.h"
#include "soap/xml_util.h"

namespace {

enum class Style { kRpcEncoded, kRpcLiteral, kDocLiteral };

// The code point `c` (below 0x100) in UTF-8.
void appendUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One character for the value (`decoded`) and for an attribute value in
// double quotes (`written`). XML 1.0 has no form for the C0 controls other
// than tab, line feed and carriage return; they become '?'.
void appendCharacter(unsigned c, std::size_t position, std::string& decoded,
                     std::string& written) {
  if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  appendUtf8(decoded, c);
  const unsigned form = (c + position) % 3;
  const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;"
                     : c == '"' ? "&quot;" : c == '\'' ? "&apos;" : nullptr;
  // Raw tab and line ends would be read as blanks.
  const bool rawAllowed = c >= 0x20 && c != '&' && c != '<' && c != '"';
  if (form == 0 && rawAllowed) {
    appendUtf8(written, c);
  } else if (form == 1 && entity) {
    written += entity;
  } else if (form == 2) {
    char ref[16];
    std::snprintf(ref, sizeof ref, "&#x%X;", c);
    written += ref;
  } else {
    written += "&#" + std::to_string(c) + ";";
  }
}

struct Text {
  std::string decoded, written;
};

Text textOf(std::string_view prefix, std::string_view bytes) {
  Text t{std::string(prefix), std::string(prefix)};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    appendCharacter(static_cast<unsigned char>(bytes[i]), i, t.decoded, t.written);
  return t;
}

std::string description(Style style, const Text& ns, const Text& action) {
  const bool rpc = style != Style::kDocLiteral;
  const bool encoded = style == Style::kRpcEncoded;
  const std::string n = ns.written;
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\""
      " xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\""
      " xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\""
      " xmlns:tns=\"" + n + "\" targetNamespace=\"" + n + "\">\n"
      "<types><xsd:schema targetNamespace=\"" + n + "\"" +
      (rpc ? "" : " elementFormDefault=\"qualified\"") + ">\n";
  if (encoded) {
    x += "<xsd:complexType name=\"Vec\"><xsd:complexContent>"
         "<xsd:restriction base=\"enc:Array\"><xsd:attribute ref=\"enc:arrayType\""
         " wsdl:arrayType=\"xsd:double[]\"/></xsd:restriction>"
         "</xsd:complexContent></xsd:complexType>\n";
  } else {
    x += "<xsd:complexType name=\"Vec\"><xsd:sequence><xsd:element name=\"item\""
         " type=\"xsd:double\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
         "</xsd:sequence></xsd:complexType>\n";
  }
  if (!rpc) {
    x += "<xsd:element name=\"op\"><xsd:complexType><xsd:sequence>"
         "<xsd:element name=\"text\" type=\"xsd:string\"/>"
         "<xsd:element name=\"values\" type=\"tns:Vec\"/>"
         "</xsd:sequence></xsd:complexType></xsd:element>\n"
         "<xsd:element name=\"opResponse\"><xsd:complexType><xsd:sequence>"
         "<xsd:element name=\"total\" type=\"xsd:double\"/>"
         "</xsd:sequence></xsd:complexType></xsd:element>\n";
  }
  x += "</xsd:schema></types>\n";
  if (rpc) {
    x += "<message name=\"in\"><part name=\"text\" type=\"xsd:string\"/>"
         "<part name=\"values\" type=\"tns:Vec\"/></message>\n"
         "<message name=\"out\"><part name=\"total\" type=\"xsd:double\"/>"
         "</message>\n";
  } else {
    x += "<message name=\"in\"><part name=\"parameters\" element=\"tns:op\"/>"
         "</message>\n<message name=\"out\"><part name=\"parameters\""
         " element=\"tns:opResponse\"/></message>\n";
  }
  const std::string body =
      std::string("<soap:body use=\"") + (encoded ? "encoded" : "literal") +
      "\"" + (rpc ? " namespace=\"" + n + "\"" : "") + "/>";
  x += "<portType name=\"P\"><operation name=\"op\"><input message=\"tns:in\"/>"
       "<output message=\"tns:out\"/></operation></portType>\n"
       "<binding name=\"B\" type=\"tns:P\"><soap:binding style=\"" +
       std::string(rpc ? "rpc" : "document") +
       "\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
       "<operation name=\"op\"><soap:operation soapAction=\"" +
       action.written + "\"/><input>" + body + "</input><output>" + body +
       "</output></operation></binding>\n"
       "<service name=\"S\"><port name=\"Q\" binding=\"tns:B\">"
       "<soap:address location=\"http://127.0.0.1:9/s\"/></port></service>\n"
       "</definitions>\n";
  return x;
}

bool holdsControlCharacter(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

void checkCall(Style style, const soap::Operation& op, const std::string& ns) {
  std::vector<soap::Argument> args{std::string("a&b"),
                                   std::vector<double>{1.5, -2}, 0.0};
  std::vector<soap::Argument*> refs{&args[0], &args[1], &args[2]};
  const soap::CallPlan plan = soap::planCall(op, refs);
  const std::string request = soap::buildRequest(plan);
  try {
    const soap::MessageTree sent =
        soap::MessageTree::parseGeneral(request, "the request");
    const auto body = sent.firstChild(sent.root());
    const auto wrapper = sent.firstChild(body);
    FUZZ_CHECK(sent.is(wrapper, ns, "op"), "the request element is {%s}%s",
               std::string(sent.ns(wrapper)).c_str(),
               std::string(sent.local(wrapper)).c_str());
    const auto first = sent.firstChild(wrapper);
    FUZZ_CHECK(sent.is(first, style == Style::kDocLiteral ? ns : "", "text"),
               "the first parameter is in {%s}",
               std::string(sent.ns(first)).c_str());
  } catch (const soap::SoapError& e) {
    FUZZ_CHECK(false, "the request is not well-formed: %s\n%s", e.what(),
               request.c_str());
  }

  std::string reply =
      "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<e:Body><m:opResponse xmlns:m=\"";
  soap::appendEscapedAttribute(reply, ns);
  reply += std::string("\"><") + (style == Style::kDocLiteral ? "m:" : "") +
           "total>2.5</" + (style == Style::kDocLiteral ? "m:" : "") +
           "total></m:opResponse></e:Body></e:Envelope>";
  try {
    soap::decodeResponse(plan, reply);
  } catch (const soap::SoapError& e) {
    FUZZ_CHECK(false, "a reply in the namespace is refused: %s\n%s", e.what(),
               reply.c_str());
  }
  FUZZ_CHECK(std::get<double>(args[2]) == 2.5, "the reply's total was not read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const Style style = static_cast<Style>(data[0] % 3);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find('\xFF');
  const Text ns = textOf("urn:", rest.substr(0, split));
  const Text action =
      textOf("", split == rest.npos ? std::string_view() : rest.substr(split + 1));
  const std::string xml = description(style, ns, action);

  soap::ServiceDescription d;
  try {
    d = soap::parseWsdl(xml);
  } catch (const soap::SoapError& e) {
    FUZZ_CHECK(false, "the description is refused: %s\n%s", e.what(), xml.c_str());
  }
  const auto it = d.operations.find("op");
  FUZZ_CHECK(it != d.operations.end(), "no operation op\n%s", xml.c_str());
  const soap::Operation& op = it->second;
  FUZZ_CHECK(op.soapAction == action.decoded, "soapAction '%s', written '%s'",
             op.soapAction.c_str(), action.written.c_str());
  FUZZ_CHECK(op.requestElement.ns == ns.decoded, "namespace '%s', written '%s'",
             op.requestElement.ns.c_str(), ns.written.c_str());
  if (holdsControlCharacter(action.decoded)) {
    FUZZ_CHECK(op.problem.rfind("its soapAction holds the control character", 0) == 0,
               "callable with the soapAction '%s': '%s'", action.written.c_str(),
               op.problem.c_str());
    return 0;
  }
  FUZZ_CHECK(op.problem.empty(), "not callable: %s\n%s", op.problem.c_str(),
             xml.c_str());
  FUZZ_CHECK(soap::headerValueProblem(op.soapAction).empty(),
             "the transport would refuse the soapAction '%s'",
             op.soapAction.c_str());
  checkCall(style, op, ns.decoded);
  return 0;
}
