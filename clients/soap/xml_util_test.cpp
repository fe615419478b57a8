#include "soap/xml_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "soap/soap_client.h"

namespace soap {
namespace {

std::string errorOf(const std::string& text) {
  try {
    parseUntrustedXml(text, "the response");
  } catch (const SoapError& e) {
    return e.what();
  }
  return "";
}

TEST(SafeXmlTest, RefusesDoctypeBeforeReadingEntities) {
  // A file an external entity would pull in.
  std::string secret = ::testing::TempDir() + "xml_util_test_secret.txt";
  { std::ofstream(secret) << "SECRET-MARKER"; }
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
    EXPECT_EQ(err.find("SECRET-MARKER"), std::string::npos);
  }
  std::remove(secret.c_str());
}

TEST(SafeXmlTest, RefusesMalformedAndOverDeepDocuments) {
  EXPECT_NE(errorOf("<r>&undeclared;</r>").find("not well-formed"),
            std::string::npos);
  EXPECT_NE(errorOf("<a><b></a>").find("not well-formed XML at line 1"),
            std::string::npos);
  EXPECT_NE(errorOf("").find("is empty"), std::string::npos);
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_NE(errorOf(deep).find("not well-formed"), std::string::npos);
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
  EXPECT_EQ(resolveQName(child, " y "), (QName{"urn:default", "y"}));
  EXPECT_EQ(resolveQName(child, "y", false), (QName{"", "y"}));
  EXPECT_FALSE(resolveQName(child, "undeclared:x"));
  EXPECT_FALSE(resolveQName(child, ":x"));
}

TEST(EscapeTest, EscapesMarkupAndCarriageReturn) {
  std::string out;
  appendEscaped(out, "a<b>&\"c\"\r\nd");
  EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;c&quot;&#13;\nd");
}

}  // namespace
}  // namespace soap
