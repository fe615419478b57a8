/*
 * Checks requests against their exact text and decodes hand-written responses in the rpc/encoded,
 * rpc/literal and document/literal forms. A service description supplies the operation, refs()
 * turns a test's argument vector into pointers, and planCall pairs these with the parameters. The
 * plan then goes to buildRequest or decodeResponse. Decoding writes through the pointers, so the
 * tests look for out values in their own argument vector and for the return value in the Reply.
 * The description and the vector must outlive the plan, which points into both.
 */
#include "soap/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "soap/test_support.h"

namespace soap {
namespace {

using testing::fixtureDescription;

const std::string kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The start tag is left open on purpose: encoded requests append kEncodedNs before the closing
// bracket, while literal ones close it at once and so carry no further namespace declarations.
const std::string kEnvOpen =
    "<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"";
const std::string kEncodedNs =
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
const std::string kClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The pointers refer to the elements of the caller's vector, so a decoded value shows up there.
// Growing the vector afterwards would leave them dangling; assigning a new value to an element is
// fine.
std::vector<Argument*> refs(std::vector<Argument>& args) {
  std::vector<Argument*> out;
  for (auto& a : args) out.push_back(&a);
  return out;
}

// GoogleTest constructs a new fixture for each test, so a test may overwrite args without
// affecting the others.
class RpcEncodedTest : public ::testing::Test {
 protected:
  ServiceDescription desc = fixtureDescription("rpc_encoded.wsdl");
  // Refers into desc, which must therefore be declared first, since members are initialized in the
  // order of their declaration.
  const Operation& op = desc.operations.at("calc");
  // header1, inVector1, scale (in/out), outRows1, outGrid1
  std::vector<Argument> args{std::string("a&b"), std::vector<double>{1.5, -2},
                             0.25, std::int32_t{0}, std::vector<double>{}};
};

TEST_F(RpcEncodedTest, BuildsRequestWithTypesAndArrays) {
  std::string xml = buildRequest(planCall(op, refs(args)));
  // The two output-only parameters, outRows1 and outGrid1, do not appear in the request, whereas
  // scale does because it is in/out. The 2 in arrayType is the length of the vector {1.5, -2}.
  EXPECT_EQ(xml,
            kXmlDecl + kEnvOpen + kEncodedNs +
                "><SOAP-ENV:Body><ns1:calc xmlns:ns1=\"urn:Prueba:ops\" "
                "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/"
                "encoding/\"><header1 xsi:type=\"xsd:string\">a&amp;b</header1>"
                "<inVector1 xsi:type=\"SOAP-ENC:Array\" "
                "SOAP-ENC:arrayType=\"xsd:double[2]\"><item>1.5</item>"
                "<item>-2</item></inVector1><scale "
                "xsi:type=\"xsd:double\">0.25</scale></ns1:calc>" +
                kClose);
}

TEST_F(RpcEncodedTest, TextsWithControlCharactersAreNotSent) {
  // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows, so
  // this text must pass.
  args[0] = std::string("ok\tline\nend\r");
  EXPECT_NO_THROW(buildRequest(planCall(op, refs(args))));
  // The hex escape ends at the bracket, which is no hex digit, so the string is the letter a, the
  // byte 0x1B and then plain text. The message counts bytes from 1, which makes the control
  // character byte 2.
  args[0] = std::string("a\x1b[0m");
  try {
    buildRequest(planCall(op, refs(args)));
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "argument 1 ('header1') holds the control character 0x1B at "
                 "byte 2, which an XML 1.0 message cannot carry");
  }
}

// The two mismatches surface at different stages: planCall compares only the number of arguments,
// and a wrong kind is reported by buildRequest. Reaching ADD_FAILURE means that nothing was
// thrown.
TEST_F(RpcEncodedTest, ArgumentCountAndKindMismatches) {
  std::vector<Argument*> few = refs(args);
  few.pop_back();
  try {
    planCall(op, few);
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "the operation \"calc\" takes 5 arguments but the call passes 4");
  }
  // Messages number arguments from 1, so args[1] is reported as argument 2.
  args[1] = 2.0;  // a double where the array goes
  try {
    buildRequest(planCall(op, refs(args)));
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(), "argument 2 ('inVector1') is a double but its "
                           "parameter takes a real vector");
  }
}

// Multi-reference values, envelope prefixes nobody uses, an array whose
// items are references too, and a value shared by two accessors.
TEST_F(RpcEncodedTest, DecodesMultiReferenceResponse) {
  // The referenced elements stand after calcResponse as its siblings in the Body, so each href
  // points forward and can be resolved only once the later elements are known. Reading outGrid1
  // takes two hops: #g leads to the array, and its second item leads on to #i1.
  const std::string reply = R"(<?xml version="1.0"?>
<E:Envelope xmlns:E="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:enc="http://schemas.xmlsoap.org/soap/encoding/"
    xmlns:x="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:d="http://www.w3.org/2001/XMLSchema">
 <E:Body>
  <r:calcResponse xmlns:r="urn:Prueba:ops">
   <Result href="#r"/>
   <scale href="#two"/>
   <outRows1 href="#two"/>
   <outGrid1 href="#g"/>
  </r:calcResponse>
  <multiRef id="r" x:type="d:string">ok</multiRef>
  <multiRef id="two" x:type="d:int">2</multiRef>
  <multiRef id="g" x:type="enc:Array" enc:arrayType="d:double[3]">
   <item>INF</item><item href="#i1"/><item>-0</item>
  </multiRef>
  <multiRef id="i1" x:type="d:double">5e-324</multiRef>
 </E:Body>
</E:Envelope>)";
  Reply r = decodeResponse(planCall(op, refs(args)), reply);
  EXPECT_FALSE(r.isFault);
  EXPECT_EQ(r.result, "ok");
  // The shared element is typed as an int, yet each accessor gets its own kind: 2.0 for the double
  // scale and 2 for the int32 outRows1.
  EXPECT_EQ(std::get<double>(args[2]), 2.0);
  EXPECT_EQ(std::get<std::int32_t>(args[3]), 2);
  const auto& g = std::get<std::vector<double>>(args[4]);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0], std::numeric_limits<double>::infinity());
  // 5e-324 is the smallest positive double, a subnormal, so this fails if tiny values are flushed
  // to zero.
  EXPECT_EQ(g[1], 5e-324);
  // Negative zero compares equal to zero, so only the sign bit can show that the minus survived.
  EXPECT_TRUE(std::signbit(g[2]));
  // In parameters are never touched.
  EXPECT_EQ(std::get<std::string>(args[0]), "a&b");
}

// A reply kept from fuzzing: numbers far beyond the double range, written
// without an exponent or with one of the other sign.
TEST_F(RpcEncodedTest, OutOfRangeNumbersTakeTheValuesTheyWrite) {
  const std::string reply =
      testing::regression("soap_reply/reply-out-of-range-numbers.xml");
  ASSERT_FALSE(reply.empty());
  Reply r = decodeResponse(planCall(op, refs(args)), reply);
  EXPECT_EQ(r.result, "ok");
  EXPECT_EQ(std::get<double>(args[2]), 0.0) << "0.000...1 underflows to 0";
  EXPECT_EQ(std::get<std::int32_t>(args[3]), 3);
  const auto& g = std::get<std::vector<double>>(args[4]);
  ASSERT_EQ(g.size(), 2u);
  // The number written is 1e500 times 1e-10, that is 1e490, still far above the largest double of
  // about 1.8e308. The exponent has to be weighed together with the digits, as its minus sign
  // alone would suggest a small number.
  EXPECT_EQ(g[0], std::numeric_limits<double>::infinity())
      << "1 and 500 zeros, times 1e-10, overflows";
  EXPECT_EQ(g[1], 1.0);
}

TEST_F(RpcEncodedTest, DecodesFaultWithoutTouchingArguments) {
  const std::string reply = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">
<s:Body><s:Fault><faultcode>s:Server</faultcode>
<faultstring>fallo &amp; aviso</faultstring><faultactor>urn:actor</faultactor>
<detail><e:info xmlns:e="urn:e">nope</e:info></detail></s:Fault></s:Body></s:Envelope>)";
  Reply r = decodeResponse(planCall(op, refs(args)), reply);
  ASSERT_TRUE(r.isFault);
  EXPECT_EQ(r.fault.code, "s:Server");
  // The fault string comes back with its entity resolved, while the detail below is kept as
  // markup, including its namespace declaration.
  EXPECT_EQ(r.fault.string, "fallo & aviso");
  EXPECT_EQ(r.fault.actor, "urn:actor");
  EXPECT_EQ(r.fault.detail, "<e:info xmlns:e=\"urn:e\">nope</e:info>");
  EXPECT_EQ(std::get<double>(args[2]), 0.25);
}

// Several bodies put a valid scale of 7 before the element that fails. A decoder that stored
// values as it went would leave 7 in args[2], so finding 0.25 there shows that nothing is written
// until the whole response has been read.
TEST_F(RpcEncodedTest, BadOrUnexpectedRepliesLeaveEveryArgumentAlone) {
  struct Case {
    const char* what;
    std::string body;
    // A part of the expected message, matched anywhere in the text. Items are counted from 0,
    // unlike arguments: the x is the second item and is reported as item 1.
    const char* message;
  } cases[] = {
      {"bad item",
       "<calcResponse><scale>7</scale><outGrid1><item>1</item><item>x</item>"
       "</outGrid1></calcResponse>",
       "item 1 of 'outGrid1' in the response, 'x', is not a number"},
      {"int out of range",
       "<calcResponse><scale>7</scale><outRows1>3000000000</outRows1>"
       "</calcResponse>",
       "is not a 32-bit integer"},
      {"dangling href", "<calcResponse><scale href='#nowhere'/></calcResponse>",
       "refers to id 'nowhere'"},
      {"array for a number",
       "<calcResponse><scale><item>1</item></scale></calcResponse>",
       "holds an array for 'scale'"},
      {"empty body", "", "Body is empty"},
      {"sparse array",
       "<calcResponse xmlns:enc='http://schemas.xmlsoap.org/soap/encoding/'>"
       "<scale>7</scale><outGrid1><item enc:position='[2]'>1</item>"
       "</outGrid1></calcResponse>",
       "partial or sparse array"},
  };
  // The cases share one args vector, so the checks after each case also confirm the starting state
  // for the next one.
  for (const Case& c : cases) {
    std::string reply =
        "<E:Envelope xmlns:E='http://schemas.xmlsoap.org/soap/envelope/'>"
        "<E:Body>" + c.body + "</E:Body></E:Envelope>";
    try {
      decodeResponse(planCall(op, refs(args)), reply);
      ADD_FAILURE() << c.what;
    } catch (const SoapError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
    EXPECT_EQ(std::get<double>(args[2]), 0.25) << c.what;
    EXPECT_TRUE(std::get<std::vector<double>>(args[4]).empty()) << c.what;
  }
}

// The reply uses the customary SOAP-ENV prefix but binds it to a different namespace, so a decoder
// comparing prefixes would accept it.
TEST_F(RpcEncodedTest, EnvelopeIsKnownByNamespaceNotPrefix) {
  const std::string reply =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV='urn:look-alike'><SOAP-ENV:Body>"
      "<calcResponse/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  try {
    decodeResponse(planCall(op, refs(args)), reply);
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_NE(std::string(e.what()).find("not a SOAP 1.1 envelope"),
              std::string::npos);
  }
}

// The operation has three parts, values, return and total, and the call passes two arguments. The
// part named return is taken as the result, which leaves args[1] to receive total.
TEST(RpcLiteralTest, RequestAndReturnByPosition) {
  ServiceDescription desc = fixtureDescription("rpc_literal.wsdl");
  const Operation& op = desc.operations.at("sum");
  // No parameterOrder: with one argument fewer than parameters, the first
  // output-only part ("return") is the return value.
  std::vector<Argument> args{std::vector<double>{1, 0.1}, 0.0};
  CallPlan plan = planCall(op, refs(args));
  // Literal use drops the encodingStyle attribute and the xsi:type and arrayType attributes that
  // the encoded request carries.
  EXPECT_EQ(buildRequest(plan),
            kXmlDecl + kEnvOpen +
                "><SOAP-ENV:Body><ns1:sum xmlns:ns1=\"urn:Lit\"><values>"
                "<item>1</item><item>0.1</item></values></ns1:sum>" +
                kClose);
  Reply r = decodeResponse(
      plan,
      "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
      "<e:Body><m:sumResponse xmlns:m='urn:Lit'><return>listo</return>"
      "<total>1.1</total></m:sumResponse></e:Body></e:Envelope>");
  EXPECT_EQ(r.result, "listo");
  EXPECT_EQ(std::get<double>(args[1]), 1.1);
}

// Two array shapes meet here: xs repeats its own element once per value, while grid is one element
// that wraps a v for each value. The output-only count is not sent.
TEST(DocLiteralTest, WrappedRequestAndResponse) {
  ServiceDescription desc = fixtureDescription("doc_literal.wsdl");
  const Operation& op = desc.operations.at("calc");
  // header1, xs (repeated element), grid (in/out nested array), count
  std::vector<Argument> args{std::string("h"), std::vector<double>{1, 2},
                             std::vector<double>{3}, std::int32_t{0}};
  CallPlan plan = planCall(op, refs(args));
  EXPECT_EQ(buildRequest(plan),
            kXmlDecl + kEnvOpen +
                "><SOAP-ENV:Body><ns1:calc xmlns:ns1=\"urn:Doc\">"
                "<ns1:header1>h</ns1:header1><ns1:xs>1</ns1:xs><ns1:xs>2</ns1:xs>"
                "<ns1:grid><ns1:v>3</ns1:v></ns1:grid></ns1:calc>" +
                kClose);
  // The response binds urn:Doc as the default namespace where the request used a prefix; both name
  // the same elements.
  Reply r = decodeResponse(
      plan,
      "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
      "<e:Body><calcResponse xmlns='urn:Doc'><calcResult>ok</calcResult>"
      "<grid><v>-1.5</v><v>NaN</v><v>-INF</v></grid><count>3</count>"
      "</calcResponse></e:Body></e:Envelope>");
  EXPECT_EQ(r.result, "ok");
  const auto& grid = std::get<std::vector<double>>(args[2]);
  // The grid was sent as {3} and must now hold exactly the three values received, so decoding
  // replaces the old content and does not append to it.
  ASSERT_EQ(grid.size(), 3u);
  EXPECT_EQ(grid[0], -1.5);
  // NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(grid[1]));
  EXPECT_EQ(grid[2], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(std::get<std::int32_t>(args[3]), 3);
}

// Arguments are converted to the kind the argument holds: a double out
// parameter read into an int32 argument, an int into a double.
TEST(DocLiteralTest, OutValuesTakeTheArgumentsKind) {
  ServiceDescription desc = fixtureDescription("doc_literal.wsdl");
  const Operation& op = desc.operations.at("calc");
  // The third argument holds text although grid is an array of doubles. Its two values arrive
  // joined by a space, and the text "before" is gone. The last argument is a double, so the
  // integer count of 3 is stored as 3.0.
  std::vector<Argument> args{std::string("h"), std::vector<double>{},
                             std::string("before"), 0.0};
  CallPlan plan = planCall(op, refs(args));
  decodeResponse(plan,
                 "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
                 "<e:Body><calcResponse xmlns='urn:Doc'><calcResult/>"
                 "<grid><v>1</v><v>2</v></grid><count>3</count>"
                 "</calcResponse></e:Body></e:Envelope>");
  EXPECT_EQ(std::get<std::string>(args[2]), "1 2");
  EXPECT_EQ(std::get<double>(args[3]), 3.0);
}

// A parameter element from another schema, holding unqualified items:
// the items must not fall into the default namespace declared for it.
TEST(DocLiteralTest, ForeignNamespaceParameterWithUnqualifiedItems) {
  // The schema for urn:A qualifies its local elements, but the one for urn:B sets no
  // elementFormDefault, and the XML Schema default is unqualified. So vals belongs to urn:B while
  // the item inside it belongs to no namespace.
  const std::string wsdl = R"(<w:definitions
      xmlns:w="http://schemas.xmlsoap.org/wsdl/"
      xmlns:sp="http://schemas.xmlsoap.org/wsdl/soap/"
      xmlns:x="http://www.w3.org/2001/XMLSchema"
      xmlns:a="urn:A" xmlns:b="urn:B" targetNamespace="urn:A">
    <w:types>
      <x:schema targetNamespace="urn:A" elementFormDefault="qualified">
        <x:element name="op"><x:complexType><x:sequence>
          <x:element ref="b:vals"/>
        </x:sequence></x:complexType></x:element>
      </x:schema>
      <x:schema targetNamespace="urn:B">
        <x:complexType name="Arr"><x:sequence>
          <x:element name="item" type="x:double" maxOccurs="unbounded"/>
        </x:sequence></x:complexType>
        <x:element name="vals" type="b:Arr"/>
      </x:schema>
    </w:types>
    <w:message name="in"><w:part name="parameters" element="a:op"/></w:message>
    <w:portType name="P"><w:operation name="op"><w:input message="a:in"/></w:operation></w:portType>
    <w:binding name="B" type="a:P"><sp:binding style="document"/>
      <w:operation name="op"><w:input><sp:body use="literal"/></w:input></w:operation>
    </w:binding>
    <w:service name="S"><w:port name="p" binding="a:B"><sp:address location="http://h/"/></w:port></w:service>
  </w:definitions>)";
  ServiceDescription desc = parseWsdl(wsdl);
  const Operation& op = desc.operations.at("op");
  // Stops here with the recorded reason if the description was not understood, since planCall
  // would throw for an operation that cannot be called.
  ASSERT_TRUE(op.problem.empty()) << op.problem;
  std::vector<Argument> args{std::vector<double>{1}};
  // vals declares urn:B as the default namespace, which its children would inherit. The empty
  // xmlns on item cancels that and keeps the item unqualified, as its schema demands.
  EXPECT_EQ(buildRequest(planCall(op, refs(args))),
            kXmlDecl + kEnvOpen +
                "><SOAP-ENV:Body><ns1:op xmlns:ns1=\"urn:A\"><vals "
                "xmlns=\"urn:B\"><item xmlns=\"\">1</item></vals></ns1:op>" +
                kClose);
}

}  // namespace
}  // namespace soap
