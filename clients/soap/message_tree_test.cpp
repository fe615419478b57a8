// The plain-form scanner of MessageTree against libxml2: wherever the
// scanner accepts a document, libxml2 must accept it too and build the same
// tree; wherever libxml2 refuses one, the scanner must have declined it.
#include "soap/message_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "soap/soap_client.h"

namespace soap {
namespace {

// Everything a decoder can ask of a tree, node by node in document order.
std::string dump(const MessageTree& t) {
  std::ostringstream out;
  for (MessageTree::Index i = 0; i < static_cast<MessageTree::Index>(t.size());
       ++i) {
    out << i << " {" << t.ns(i) << "}" << t.local(i) << " child "
        << t.firstChild(i) << " next " << t.next(i) << " text [" << t.text(i)
        << "]";
    if (t.hasId(i)) out << " id [" << t.id(i) << "]";
    if (t.hasHref(i)) out << " href [" << t.href(i) << "]";
    if (t.isNil(i)) out << " nil";
    if (t.isSparse(i)) out << " sparse";
    out << "\n";
  }
  return out.str();
}

// "accepted", "declined" or "refused", after checking the two readers
// against each other.
std::string compare(const std::string& doc) {
  std::optional<MessageTree> plain = MessageTree::parsePlain(doc);
  std::string general;
  bool refused = false;
  try {
    general = dump(MessageTree::parseGeneral(doc, "the response"));
  } catch (const SoapError&) {
    refused = true;
  }
  if (plain) {
    EXPECT_FALSE(refused) << "the scanner accepted what libxml2 refuses:\n"
                          << doc;
    if (!refused) {
      EXPECT_EQ(dump(*plain), general) << doc;
    }
    return "accepted";
  }
  return refused ? "refused" : "declined";
}

const char* kEncoded =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:ns1=\"urn:x\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body><ns1:calcResponse><Result xsi:type=\"xsd:string\">ok"
    "</Result><r href=\"#id1\"/><g SOAP-ENC:arrayType=\"xsd:double[3]\" "
    "xsi:type=\"ns1:A\"><item xsi:type=\"xsd:double\">1.5</item><item "
    "xsi:nil='true'/><item SOAP-ENC:position=\"[2]\">-2e-3</item></g>"
    "</ns1:calcResponse><multiRef id=\"id1\" xsi:type=\"xsd:int\">3"
    "</multiRef></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";

TEST(PlainScannerTest, AcceptsThePlainFormWithTheSameTree) {
  const std::string accepted[] = {
      kEncoded,
      "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
      "<e:Body><calcResponse xmlns='urn:Doc'><grid><v>1</v><v>2</v></grid>"
      "<x xmlns=''>plain</x><count>3</count></calcResponse></e:Body>"
      "</e:Envelope>",
      // Text around and between children, blanks and line feeds kept.
      "<r>\n  a <c>1</c>\tb <d/> c\n</r>",
      // Prefixes redeclared inside, attributes in single and double quotes,
      // blanks inside tags, a declaration with every pseudo-attribute.
      "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\r\n"
      "<p:r xmlns:p='urn:1' a = \"x>y\" >"
      "<p:s xmlns:p=\"urn:2\" p:b='1' b='2'/><p:t\r\n/></p:r >\r\n",
      // Two prefixes for one namespace on different attributes.
      "<r xmlns:a='urn:a' xmlns:b='urn:a' a:x='1' b:y='2'/>",
      // The same start tag under other bindings is another element.
      "<r><a xmlns:p='urn:1'><p:x i='1'/><p:x i='1'/></a><b xmlns:p='urn:2'>"
      "<p:x i='1'/></b><p:x xmlns:p='urn:3' i='1'/><p:x xmlns:p='urn:3' "
      "i='1'/><c xmlns='urn:4'><x/></c><x/></r>",
  };
  for (const std::string& doc : accepted)
    EXPECT_EQ(compare(doc), "accepted") << doc;
}

TEST(PlainScannerTest, DeclinesWhatNeedsTheGeneralReader) {
  // Well-formed documents outside the plain form, and malformed ones: the
  // scanner declines all of them (compare() checks the rest).
  const std::string cases[] = {
      "<r>1&amp;2</r>", "<r>&#65;</r>", "<r><![CDATA[x]]></r>",
      "<r><!-- c --></r>", "<r><?pi x?></r>", "<!-- c --><r/>",
      "<r/><!-- c -->", "<r>caf\xC3\xA9</r>", "<r a='caf\xC3\xA9'/>",
      "<r>a\rb</r>", "<r a='1\t2'/>", "<r a='x\ny'/>",
      "<?xml version='1.1'?><r/>",
      "<?xml version='1.0' encoding='ISO-8859-1'?><r/>",
      "\xEF\xBB\xBF<r/>", " <?xml version='1.0'?><r/>",
      "<!DOCTYPE r><r/>", "<p:r/>", "<r p:a='1'/>",
      "<r xmlns:p=''/>", "<xml:r/>", "<r xml:lang='es'/>",
      "<r a='1' a='2'/>", "<r xmlns:a='urn:a' xmlns:b='urn:a' a:x='1' b:x='2'/>",
      "<a><b></a>", "<a>", "<a></a><b/>", "<a/>x", "<a x='1'y='2'/>",
      "<a>]]></a>", "<a>\x01</a>", std::string("<a>\0</a>", 8), "<a/ >",
      "<a:b:c/>", "< a/>", "<a></ a>", "<1a/>", "", "text",
      "<r xmlns='http://www.w3.org/XML/1998/namespace'/>",
  };
  for (const std::string& doc : cases)
    EXPECT_NE(compare(doc), "accepted") << doc;

  // Nested deeper than the general reader allows.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  EXPECT_EQ(compare(deep), "refused");
  std::string shallow;
  for (int i = 0; i < 200; ++i) shallow += "<a>";
  for (int i = 0; i < 200; ++i) shallow += "</a>";
  EXPECT_EQ(compare(shallow), "accepted");
}

TEST(PlainScannerTest, MutatedDocumentsNeverSplitTheReaders) {
  // Random edits of a reply, in the characters that matter to the
  // grammar: whatever the scanner accepts, libxml2 reads the same way.
  const std::string base =
      "<?xml version=\"1.0\"?>\n<e:Envelope xmlns:e=\"urn:e\" "
      "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><e:Body>"
      "<m:R xmlns:m=\"urn:m\"><a id=\"1\">x y</a><b href=\"#1\" "
      "i:nil=\"1\"/><c><d>2</d>t</c></m:R></e:Body></e:Envelope>\n";
  const std::string alphabet = "<>/=\"' :&;#xabei\r\n\t?!-[]m";
  std::mt19937 rng(12345);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string doc = base;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < edits; ++k) {
      const std::size_t at = rng() % doc.size();
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0: doc[at] = c; break;
        case 1: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: doc.erase(at, 1); break;
      }
    }
    if (compare(doc) == "accepted") ++accepted;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(accepted, 1000) << "the mutations should leave many documents "
                               "in the plain form";
}

}  // namespace
}  // namespace soap
