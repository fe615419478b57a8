/*
 * Checks the tree parser, the streaming parser behind MessageTree, name resolution and escaping.
 * Refusals go through errorOf, which feeds one text to both parsers and joins their messages, so a
 * single call covers both. The remaining tests parse small literal documents and compare what is
 * read from them, or compare escaped output byte for byte.
 */
#include "soap/xml_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "soap/message_tree.h"
#include "soap/soap_client.h"

namespace soap {
namespace {

// Both parsers of untrusted text, the tree one and the streaming one, must
// refuse the same documents with the same reasons.
std::string errorOf(const std::string& text) {
  // An accepted text leaves its string empty, so two acceptances return just " | ". A disagreement
  // is recorded as a failure of the calling test without ending it.
  std::string tree, stream;
  try {
    parseUntrustedXml(text, "the response");
  } catch (const SoapError& e) {
    tree = e.what();
  }
  try {
    MessageTree::parse(text, "the response");
  } catch (const SoapError& e) {
    stream = e.what();
  }
  if (tree.empty() != stream.empty())
    ADD_FAILURE() << "only one parser refused: '" << tree << "' / '" << stream
                  << "'";
  return tree + " | " + stream;
}

TEST(SafeXmlTest, RefusesDoctypeBeforeReadingEntities) {
  // A file an external entity would pull in.
  std::string secret = ::testing::TempDir() + "xml_util_test_secret.txt";
  { std::ofstream(secret) << "SECRET-MARKER"; }
  // Each entity after a0 refers ten times to the one before, so expanding a9 would give 10^9
  // copies of "lol", about 3 GB.
  std::string laughs = "<!DOCTYPE r [<!ENTITY a0 'lol'>";
  for (int i = 1; i < 10; ++i)
    laughs += "<!ENTITY a" + std::to_string(i) + " '" +
              std::string("&a") + std::to_string(i - 1) + ";" + "&a" +
              std::to_string(i - 1) + ";&a" + std::to_string(i - 1) +
              ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) +
              ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) +
              ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) +
              ";&a" + std::to_string(i - 1) + ";'>";
  laughs += "]><r>&a9;</r>";
  const std::string cases[] = {
      laughs,
      "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + secret + "'>]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM 'file://" + secret + "'><r/>",
      "<?xml version='1.0'?>\n<!-- c -->\n<!DOCTYPE r><r/>",
  };
  for (const auto& text : cases) {
    std::string err = errorOf(text);
    EXPECT_NE(err.find("carries a DOCTYPE declaration"), std::string::npos)
        << text << " -> " << err;
    // The file's content must not leak into the error text.
    EXPECT_EQ(err.find("SECRET-MARKER"), std::string::npos);
  }
  std::remove(secret.c_str());
}

TEST(SafeXmlTest, RefusesMalformedAndOverDeepDocuments) {
  // With no DTD an undeclared entity breaks well-formedness, so this fails as a syntax error and
  // not as a DOCTYPE.
  EXPECT_NE(errorOf("<r>&undeclared;</r>").find("not well-formed"),
            std::string::npos);
  EXPECT_NE(errorOf("<a><b></a>").find("not well-formed XML at line 1"),
            std::string::npos);
  EXPECT_NE(errorOf("").find("is empty"), std::string::npos);
  // Well-formed but nested far deeper than any SOAP message.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  // The tags are balanced, so it is the nesting limit that has to refuse this text.
  EXPECT_NE(errorOf(deep).find("depth"), std::string::npos) << errorOf(deep);
}

TEST(MessageTreeTest, KeepsTextAttributesAndStructure) {
  MessageTree t = MessageTree::parse(
      "<r xmlns:i='http://www.w3.org/2001/XMLSchema-instance' xmlns:p='urn:p'>"
      "a<p:c id='x'>1&amp;2<![CDATA[<3>]]></p:c>b<d href='#x' i:nil='true'/>"
      "</r>",
      "test");
  const auto r = t.root();
  EXPECT_EQ(t.text(r), "ab");  // text resumed after a child stays joined
  const auto c = t.firstChild(r);
  EXPECT_TRUE(t.is(c, "urn:p", "c"));
  EXPECT_EQ(t.text(c), "1&2<3>");
  EXPECT_EQ(t.id(c), "x");
  const auto d = t.next(c);
  EXPECT_EQ(t.href(d), "#x");
  EXPECT_TRUE(t.isNil(d));
  EXPECT_FALSE(t.hasId(d));
  EXPECT_EQ(t.next(d), MessageTree::kNone);
  // allText puts the node's own joined text before its child's: "ab", then "1&2<3>", which is not
  // document order.
  EXPECT_EQ(t.allText(r), "ab1&2<3>");
}

TEST(QNameTest, ResolvesThroughInScopeNamespaces) {
  XmlDocPtr doc = parseUntrustedXml(
      "<r xmlns='urn:default' xmlns:p='urn:outer'>"
      "<c xmlns:p='urn:inner'/></r>",
      "test");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  const xmlNode* child = firstElement(root);
  EXPECT_EQ(resolveQName(root, "p:x"), (QName{"urn:outer", "x"}));
  EXPECT_EQ(resolveQName(child, "p:x"), (QName{"urn:inner", "x"}));
  // Blanks are trimmed, and the default namespace is inherited from the root.
  EXPECT_EQ(resolveQName(child, " y "), (QName{"urn:default", "y"}));
  EXPECT_EQ(resolveQName(child, "y", false), (QName{"", "y"}));
  EXPECT_FALSE(resolveQName(child, "undeclared:x"));
  EXPECT_FALSE(resolveQName(child, ":x"));
}

TEST(EscapeTest, EscapesMarkupAndCarriageReturn) {
  std::string out;
  // Only the carriage return of the pair becomes a reference; the line feed stays as it is in
  // element content.
  appendEscaped(out, "a<b>&\"c\"\r\nd");
  EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;c&quot;&#13;\nd");
  // In an attribute value tab and line feed would become blanks.
  out.clear();
  appendEscapedAttribute(out, "a&\t\"b\r\n");
  EXPECT_EQ(out, "a&amp;&#9;&quot;b&#13;&#10;");
}

}  // namespace
}  // namespace soap
