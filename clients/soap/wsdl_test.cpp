/*
 * Feeds WSDL texts to parseWsdl and checks the ServiceDescription that comes back, or the
 * SoapError it throws. The texts are fixtures, kept regression inputs, or strings built here,
 * often by editing a kept text through replacedAll. Two outcomes are kept apart throughout: a
 * description that is unusable as a whole throws, while an operation that cannot be called is
 * still listed and gives its reason in `problem`. Two tests go on past parsing, through planCall
 * and buildRequest and back through MessageTree, to show that names and namespaces survive into
 * the request.
 */
#include "soap/wsdl.h"

#include <gtest/gtest.h>

#include "soap/envelope.h"
#include "soap/message_tree.h"
#include "soap/soap_client.h"
#include "soap/test_support.h"

namespace soap {
namespace {

using testing::fixture;
using testing::fixtureDescription;

// `text` with every `from` replaced by `to`.
std::string replacedAll(std::string text, const std::string& from,
                        const std::string& to) {
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again. This matters when both are equal, as in the first soapAction row below, where searching
  // from `at` would loop forever. `from` must not be empty.
  for (auto at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// One row of an expected parameter list. Namespaces, item names and `repeated` are not part of it;
// the tests that care about them check them on `op.params` directly.
struct Expected {
  const char* name;
  ValueKind kind;
  bool in, out;
};

// Compares the parameters position by position, since their order is the call order. The size
// check comes first because the loop indexes `op.params` by the rows of `want`. A failed ASSERT
// leaves this helper, not the test that called it.
void expectParams(const Operation& op, std::initializer_list<Expected> want) {
  ASSERT_EQ(op.params.size(), want.size());
  std::size_t i = 0;
  for (const Expected& e : want) {
    const Parameter& p = op.params[i++];
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type.kind, e.kind) << p.name;
    EXPECT_EQ(p.in, e.in) << p.name;
    EXPECT_EQ(p.out, e.out) << p.name;
  }
}

TEST(WsdlTest, RpcEncodedWithParameterOrderAndUnusualPrefixes) {
  ServiceDescription d = fixtureDescription("rpc_encoded.wsdl");
  EXPECT_EQ(d.endpoint, "http://127.0.0.1:9/soap");
  const Operation& op = d.operations.at("calc");
  EXPECT_TRUE(op.problem.empty()) << op.problem;
  EXPECT_EQ(op.style, BindingStyle::kRpc);
  EXPECT_TRUE(op.encoded);
  EXPECT_EQ(op.soapAction, "urn:Prueba#calc");
  // The operation element's namespace, urn:Prueba:ops, is expected to differ from the urn:Prueba
  // in the soapAction, so neither may be derived from the other. The response element is the
  // operation name with "Response" appended, in the same namespace.
  EXPECT_EQ(op.requestElement, (QName{"urn:Prueba:ops", "calc"}));
  EXPECT_EQ(op.responseElement, (QName{"urn:Prueba:ops", "calcResponse"}));
  // "scale" is in both messages: one in/out parameter. "Result" is left out
  // of parameterOrder: the return value.
  expectParams(op, {{"header1", ValueKind::kText, true, false},
                    {"inVector1", ValueKind::kDoubleArray, true, false},
                    {"scale", ValueKind::kDouble, true, true},
                    {"outRows1", ValueKind::kInt, false, true},
                    {"outGrid1", ValueKind::kDoubleArray, false, true}});
  // Must hold before the next line dereferences the optional. With the return value already
  // settled in `result`, no candidate index is expected beside it, and the five parameters above
  // do not include "Result".
  ASSERT_TRUE(op.result.has_value());
  EXPECT_EQ(op.result->name, "Result");
  EXPECT_FALSE(op.returnCandidate.has_value());
}

TEST(WsdlTest, DocumentLiteralWrapped) {
  ServiceDescription d = fixtureDescription("doc_literal.wsdl");
  EXPECT_EQ(d.endpoint, "https://calc.example/doc");
  const Operation& op = d.operations.at("calc");
  EXPECT_TRUE(op.problem.empty()) << op.problem;
  EXPECT_EQ(op.style, BindingStyle::kDocumentWrapped);
  EXPECT_FALSE(op.encoded);
  EXPECT_EQ(op.requestElement, (QName{"urn:Doc", "calc"}));
  EXPECT_EQ(op.responseElement, (QName{"urn:Doc", "calcResponse"}));
  // Input children, then the output-only ones; calcResult is the first
  // output-only one and so the candidate for the return value.
  expectParams(op, {{"header1", ValueKind::kText, true, false},
                    {"xs", ValueKind::kDoubleArray, true, false},
                    {"grid", ValueKind::kDoubleArray, true, true},
                    {"calcResult", ValueKind::kText, false, true},
                    {"count", ValueKind::kInt, false, true}});
  ASSERT_TRUE(op.returnCandidate.has_value());
  // header1, xs and grid take indexes 0 to 2. grid is also an output, but it keeps its input
  // position, so the first output-only parameter lands at 3.
  EXPECT_EQ(*op.returnCandidate, 3u);
  EXPECT_EQ(op.params[0].ns, "urn:Doc");
  // The two literal array shapes side by side: xs repeats its own element once per value, while
  // grid appears once and holds a "v" element per value. Mixing them up would send the values
  // under the wrong element.
  EXPECT_TRUE(op.params[1].type.repeated);
  EXPECT_FALSE(op.params[2].type.repeated);
  EXPECT_EQ(op.params[2].type.itemName, "v");
  EXPECT_EQ(op.params[2].type.itemNs, "urn:Doc");
}

TEST(WsdlTest, RpcLiteralSkipsSoap12Port) {
  ServiceDescription d = fixtureDescription("rpc_literal.wsdl");
  EXPECT_EQ(d.endpoint, "http://127.0.0.1:9/soap11");
  const Operation& op = d.operations.at("sum");
  EXPECT_FALSE(op.encoded);
  expectParams(op, {{"values", ValueKind::kDoubleArray, true, false},
                    {"return", ValueKind::kText, false, true},
                    {"total", ValueKind::kDouble, false, true}});
  EXPECT_EQ(op.params[0].type.itemName, "item");
  EXPECT_EQ(op.params[0].type.itemNs, "");  // unqualified local element
  // Index 1 is "return", the first parameter that is output only. A call with two arguments for
  // these three parameters would therefore pass values and total, and get "return" as its result.
  // Comparing whole optionals also covers the empty case without a dereference.
  EXPECT_EQ(op.returnCandidate, std::optional<std::size_t>(1));
}

// Types are known by namespace, not by prefix: here "xsd" is bound to some
// other namespace and XML Schema is "x", redeclared on the message.
TEST(WsdlTest, TypesAreResolvedByNamespaceNotPrefix) {
  // The prefix x exists only inside the message element, so a part's type has to be resolved with
  // the declarations in scope at that part. The operation has no output, which leaves the three
  // input parts as its parameters.
  const std::string text = R"(<w:definitions
      xmlns:w="http://schemas.xmlsoap.org/wsdl/"
      xmlns:sp="http://schemas.xmlsoap.org/wsdl/soap/"
      xmlns:xsd="urn:not-schema" xmlns:t="urn:T" targetNamespace="urn:T">
    <w:message name="in" xmlns:x="http://www.w3.org/2001/XMLSchema">
      <w:part name="a" type="x:double"/>
      <w:part name="b" type="xsd:double"/>
      <w:part name="c" type="x:int"/>
    </w:message>
    <w:portType name="P"><w:operation name="op"><w:input message="t:in"/></w:operation></w:portType>
    <w:binding name="B" type="t:P"><sp:binding style="rpc"/>
      <w:operation name="op"><w:input><sp:body use="literal"/></w:input></w:operation>
    </w:binding>
    <w:service name="S"><w:port name="p" binding="t:B"><sp:address location="http://h/"/></w:port></w:service>
  </w:definitions>)";
  ServiceDescription d = parseWsdl(text);
  const Operation& op = d.operations.at("op");
  ASSERT_EQ(op.params.size(), 3u);
  EXPECT_EQ(op.params[0].type.kind, ValueKind::kDouble);
  EXPECT_EQ(op.params[1].type.kind, ValueKind::kUnknown);
  // The type is reported with its prefix replaced by the namespace. "xsd:double" alone would look
  // like a supported type; the expanded form shows why it is not one.
  EXPECT_EQ(op.params[1].type.declared, "{urn:not-schema}double");
  EXPECT_EQ(op.params[2].type.kind, ValueKind::kInt);
  // The operation namespace falls back to the target namespace.
  EXPECT_EQ(op.requestElement, (QName{"urn:T", "op"}));
}

TEST(WsdlTest, RefusedAndUnusableDescriptions) {
  // The rows fail at successive stages of reading. The DOCTYPE row also has a root outside the
  // WSDL namespace, so its expected message shows that the DOCTYPE is reported first. The last row
  // is a valid but empty description, which fails for lack of a port.
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"not XML", "this is not xml", "is not well-formed XML"},
      {"not WSDL", "<a:definitions xmlns:a='urn:x'/>",
       "is not a WSDL 1.1 document"},
      {"DOCTYPE", "<!DOCTYPE d [<!ENTITY e 'x'>]><definitions/>",
       "carries a DOCTYPE"},
      {"no port",
       "<definitions xmlns='http://schemas.xmlsoap.org/wsdl/'/>",
       "no port with a SOAP 1.1 binding"},
  };
  for (const Case& c : cases) {
    try {
      parseWsdl(c.text);
      // Reached when parseWsdl returns normally. Without it, a description that was wrongly
      // accepted would pass unnoticed, because the check on the message sits in the handler.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const SoapError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// Descriptions kept from fuzzing, whose array type names itself as its
// item type (once per part): the operation is refused with the type named,
// the rest of the description still loads.
TEST(WsdlTest, SelfReferentialTypesAreRefused) {
  for (const char* name : {"wsdl/wsdl-exponential-type-1part.wsdl",
                           "wsdl/wsdl-exponential-type-20parts.wsdl"}) {
    const std::string text = testing::regression(name);
    ASSERT_FALSE(text.empty()) << name;
    ServiceDescription d = parseWsdl(text);
    EXPECT_EQ(d.endpoint, "http://h/");
    const std::string& problem = d.operations.at("op").problem;
    EXPECT_NE(problem.find("{urn:T}T is defined in terms of itself"),
              std::string::npos)
        << name << ": " << problem;
  }
  // Around a loop of two types, and through an element that holds a
  // reference to itself.
  const std::string base =
      testing::regression("wsdl/wsdl-exponential-type-1part.wsdl");
  const std::string arrayOfT =
      "<x:complexType name=\"T\"><x:complexContent><x:restriction "
      "base=\"e:Array\"><x:attribute w:arrayType=\"t:T[]\"/></x:restriction>"
      "</x:complexContent></x:complexType>";
  // The replacement below relies on this exact text being in the kept file. If the file is
  // reformatted, the test stops here with a clear failure instead of an out_of_range exception
  // from replace.
  ASSERT_NE(base.find(arrayOfT), std::string::npos);
  // In the first loop T is an array of U and U restricts T, so following item and base types leads
  // T to U and back to T. In the second, E contains a reference to E. `named` is where the loop is
  // reported, with the word "element" in front when it is not a type.
  struct {
    std::string schema, part, named;
  } loops[] = {
      {"<x:complexType name=\"T\"><x:complexContent><x:restriction "
       "base=\"e:Array\"><x:attribute w:arrayType=\"t:U[]\"/>"
       "</x:restriction></x:complexContent></x:complexType><x:simpleType "
       "name=\"U\"><x:restriction base=\"t:T\"/></x:simpleType>",
       "type=\"t:T\"", "{urn:T}T"},
      {"<x:element name=\"E\"><x:complexType><x:sequence><x:element "
       "ref=\"t:E\" maxOccurs=\"unbounded\"/></x:sequence></x:complexType>"
       "</x:element>",
       "element=\"t:E\"", "element {urn:T}E"},
  };
  for (auto& loop : loops) {
    std::string text = base;
    text.replace(text.find(arrayOfT), arrayOfT.size(), loop.schema);
    // The 10 characters replaced are type="t:T" without the closing "/>", which stays to end the
    // part's tag. Neither inserted schema contains the searched text, so the match is the part
    // itself.
    text.replace(text.find("type=\"t:T\"/>"), 10, loop.part);
    ServiceDescription d = parseWsdl(text);
    EXPECT_NE(d.operations.at("op").problem.find(loop.named +
                                                 " is defined in terms of"),
              std::string::npos)
        << d.operations.at("op").problem;
  }
}

// Every name the request carries as an element name must be an XML name
// without a colon; an operation with any other is not callable, and says
// which name. A description kept from fuzzing, whose one part has no name,
// is the base of the rpc rows.
TEST(WsdlTest, NamesTheRequestCannotCarryAreRefused) {
  const std::string rpc =
      testing::regression("wsdl/wsdl-part-without-name-malformed-request.wsdl");
  // The rows built by `part` depend on this text. If it were absent they would all silently test
  // the unedited description.
  ASSERT_NE(rpc.find("<w:part type="), std::string::npos);
  const std::string doc = fixture("doc_literal.wsdl");
  const auto replaced = replacedAll;
  auto part = [&](const std::string& attribute) {
    return replaced(rpc, "<w:part type=", "<w:part " + attribute + " type=");
  };
  // Names are judged after entity decoding, so a&lt;b is reported as a<b, and parameter numbers in
  // the messages count from 1. Names with non-ASCII letters are accepted. The "-op" row gives the
  // part a valid name so that the request element, named after the operation, is the one at fault.
  // The "c alc" row renames the schema element and the reference to it but not the operation,
  // which is still looked up as "calc".
  struct Case {
    std::string text;
    const char* op;
    const char* problem;  // "": callable
  } cases[] = {
      {rpc, "op", "its parameter 1 has no name"},
      {part("name=\"\""), "op", "its parameter 1 has no name"},
      {part("name=\"a&lt;b\""), "op",
       "its parameter 1 is named \"a<b\", which is not an XML name"},
      {part("name=\"1a\""), "op",
       "its parameter 1 is named \"1a\", which is not an XML name"},
      {part("name=\"x:y\""), "op",
       "its parameter 1 is named \"x:y\", which is not an XML name"},
      {part("name=\"\xC3\xA1rea\xC2\xB7\xCE\xB1\""), "op", ""},
      {replaced(part("name=\"a\""), "name=\"op\"", "name=\"-op\""), "-op",
       "its request element is named \"-op\", which is not an XML name"},
      {replaced(doc, "name=\"header1\"", "name=\"a&amp;b\""), "calc",
       "its parameter 1 is named \"a&b\", which is not an XML name"},
      {replaced(doc, "name=\"v\"", "name=\"v:w\""), "calc",
       "the item element of its parameter 'grid' is named \"v:w\", which is "
       "not an XML name"},
      {replaced(replaced(doc, "<xs:element name=\"calc\">",
                         "<xs:element name=\"c alc\">"),
                "element=\"tns:calc\"", "element=\"tns:c alc\""),
       "calc",
       "its request element is named \"c alc\", which is not an XML name"},
      {replaced(doc, "name=\"v\"", "name=\"\xE5\x80\xA4\""), "calc", ""},
  };
  for (const Case& c : cases) {
    const ServiceDescription d = parseWsdl(c.text);
    const Operation& op = d.operations.at(c.op);
    EXPECT_EQ(op.problem, c.problem) << c.op;
    // One argument per parameter, outputs included, each of the type its kind calls for. With the
    // counts equal, the parameter at `returnCandidate` is treated as an ordinary argument, not as
    // the return value.
    std::vector<Argument> args;
    for (const Parameter& p : op.params) {
      if (p.type.kind == ValueKind::kText) args.emplace_back(std::string("t"));
      else if (p.type.kind == ValueKind::kInt) args.emplace_back(std::int32_t{1});
      else if (p.type.kind == ValueKind::kDoubleArray)
        args.emplace_back(std::vector<double>{1, 2});
      else args.emplace_back(0.5);
    }
    // Collected after `args` is complete, because a growing vector may move its elements and leave
    // earlier pointers dangling.
    std::vector<Argument*> refs;
    for (Argument& a : args) refs.push_back(&a);
    if (*c.problem) {
      try {
        planCall(op, refs);
        ADD_FAILURE() << c.problem;
      } catch (const SoapError& e) {
        // The whole text is compared: planCall has to name the operation and pass on `problem`
        // unchanged.
        EXPECT_EQ(std::string(e.what()), "the operation \"" + std::string(c.op) +
                                             "\" cannot be called: " + c.problem);
      }
      continue;
    }
    const std::string request = buildRequest(planCall(op, refs));
    // Parsing the request again proves that an accepted name really yields well-formed XML, not
    // merely that no error was raised while building it.
    EXPECT_NO_THROW(MessageTree::parseGeneral(request, "request")) << request;
  }
}

// A soapAction goes into a header line of the request: one with a control
// character (here, from fuzzing, CR LF and a header of its own) makes its
// operation not callable; the others stay callable. An address with one
// makes the description unusable.
TEST(WsdlTest, ControlCharactersInHeaderValuesAreRefused) {
  const std::string crlf =
      testing::regression("wsdl/wsdl-soapaction-crlf.wsdl");
  // Written as in the XML source. The character references matter: a raw line break in an
  // attribute would be normalized to a space by the XML parser and never reach the check.
  const std::string action = "urn:x#tls&#13;&#10;X-Injected: yes";
  ASSERT_NE(crlf.find(action), std::string::npos);
  // Positions count bytes from 1 in the decoded value, and the first control character is the one
  // reported. "urn:x#tls" is 9 bytes, so the CR is at byte 10 and the LF behind it goes
  // unmentioned. Tab and 0x7F are refused too, while spaces, quotes and non-ASCII characters pass.
  struct Case {
    const char* action;
    const char* problem;  // "": callable
  } cases[] = {
      {"urn:x#tls&#13;&#10;X-Injected: yes",
       "its soapAction holds the control character 0x0D at byte 10, which an "
       "HTTP request cannot carry"},
      {"urn:x&#10;", "its soapAction holds the control character 0x0A at "
                     "byte 6, which an HTTP request cannot carry"},
      {"&#9;urn:x", "its soapAction holds the control character 0x09 at "
                    "byte 1, which an HTTP request cannot carry"},
      {"urn:x&#127;", "its soapAction holds the control character 0x7F at "
                      "byte 6, which an HTTP request cannot carry"},
      {"urn:x#tls &#xE9;&amp;&quot;", ""},
  };
  for (const Case& c : cases) {
    const ServiceDescription d = parseWsdl(replacedAll(crlf, action, c.action));
    EXPECT_EQ(d.operations.at("tls").problem, c.problem) << c.action;
    EXPECT_EQ(d.operations.at("VOLUMENES").problem, "");
  }
  try {
    parseWsdl(replacedAll(crlf, "http://127.0.0.1:18781/soap",
                          "http://127.0.0.1:18781/soap&#13;&#10;X: y"));
    ADD_FAILURE();
  } catch (const SoapError& e) {
    // The address before the inserted text is 27 bytes long, which puts the CR at byte 28.
    EXPECT_STREQ(e.what(),
                 "the service description's soap:address location holds the "
                 "control character 0x0D at byte 28, which an HTTP request "
                 "cannot carry");
  }
}

// libxml2 keeps the `&` of a namespace declaration as "&#38;" and decodes
// attribute values: a namespace with one (a description kept from fuzzing)
// is one URI all the same, found, sent and read back.
TEST(WsdlTest, NamespacesAreComparedAndWrittenDecoded) {
  const std::string amp =
      testing::regression("wsdl/wsdl-ampersand-namespace.wsdl");
  const std::string written = "urn:Lit?a=1&amp;b=2";
  ASSERT_NE(amp.find(written), std::string::npos);
  // The same namespace in three forms: as the description writes it, decoded, and as the request
  // must write it. In the second row &#38; decodes to &, giving &amp;#38; as plain text; decoding
  // again would change the URI, so the request has to escape that & once more. In the last row
  // tab, LF and CR go out as references, since raw ones would be read back as spaces.
  struct Case {
    std::string inDescription, uri, inRequest;
  } cases[] = {
      {written, "urn:Lit?a=1&b=2", written},
      {"urn:Lit?a=&#38;amp;#38;", "urn:Lit?a=&amp;#38;",
       "urn:Lit?a=&amp;amp;#38;"},
      // The reference's own text is never decoded as well, whatever the
      // libxml2.
      {"urn:Lit?a=&amp;#38;", "urn:Lit?a=&#38;", "urn:Lit?a=&amp;#38;"},
      {"urn:Lit&#9;a&#10;b&#13;c&lt;", "urn:Lit\ta\nb\rc<",
       "urn:Lit&#9;a&#10;b&#13;c&lt;"},
  };
  for (const Case& c : cases) {
    const ServiceDescription d =
        parseWsdl(replacedAll(amp, written, c.inDescription));
    EXPECT_EQ(d.endpoint, "http://127.0.0.1:9/soap11");
    const Operation& op = d.operations.at("sum");
    ASSERT_EQ(op.problem, "") << c.uri;
    EXPECT_EQ(op.requestElement, (QName{c.uri, "sum"}));
    EXPECT_EQ(op.responseElement, (QName{c.uri, "sumResponse"}));
    // tns:ArrayOfDouble is found through the namespace; "return" is the
    // return value by position.
    ASSERT_EQ(op.params.size(), 3u);
    EXPECT_EQ(op.params[0].type.kind, ValueKind::kDoubleArray);

    // Two arguments for three parameters, so "return" at index 1 becomes the return value and the
    // arguments stand for values and total. The 0.0 is a placeholder that the response overwrites.
    std::vector<Argument> args{std::vector<double>{1, 0.5}, 0.0};
    std::vector<Argument*> refs{&args[0], &args[1]};
    const CallPlan plan = planCall(op, refs);
    const std::string request = buildRequest(plan);
    // Checks the escaped spelling in the raw text; the parsed tree below then checks that a reader
    // gets the decoded URI back. Either check alone could miss an escaping error that the other
    // shows.
    EXPECT_NE(request.find("<ns1:sum xmlns:ns1=\"" + c.inRequest + "\">"),
              std::string::npos)
        << request;
    const MessageTree sent = MessageTree::parseGeneral(request, "request");
    const MessageTree::Index body = sent.firstChild(sent.root());
    EXPECT_TRUE(sent.is(sent.firstChild(body), c.uri, "sum")) << request;

    // The reply uses the prefix m where the request used ns1, so its wrapper has to be matched by
    // namespace. decodeResponse receives just the plan and the text, yet args[1] changes: the plan
    // leads back to the caller's arguments, which must stay alive until the reply is decoded.
    const Reply r = decodeResponse(
        plan,
        "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
        "<e:Body><m:sumResponse xmlns:m='" + c.inRequest + "'>"
        "<return>listo</return><total>1.5</total></m:sumResponse></e:Body>"
        "</e:Envelope>");
    EXPECT_EQ(r.result, "listo");
    EXPECT_EQ(std::get<double>(args[1]), 1.5);
  }
}

TEST(WsdlTest, UnsupportedOperationIsMarkedNotFatal) {
  std::string text = fixture("doc_literal.wsdl");
  // A second part turns the input into unwrapped document style.
  auto pos = text.find("<wsdl:part name=\"parameters\" element=\"tns:calc\"/>");
  // Also guards the insert, which would throw for npos.
  ASSERT_NE(pos, std::string::npos);
  text.insert(pos, "<wsdl:part name=\"extra\" element=\"tns:calc\"/>");
  ServiceDescription d = parseWsdl(text);
  // parseWsdl has returned normally and "calc" is still in the map, so a caller can report why
  // this operation is unavailable and go on using others.
  EXPECT_NE(d.operations.at("calc").problem.find("document/literal wrapped"),
            std::string::npos);
}

}  // namespace
}  // namespace soap
