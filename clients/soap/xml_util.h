// Safe parsing of untrusted XML (service descriptions and responses) and the
// small set of namespace-aware helpers the rest of the component uses.
#ifndef OROVELA_CLIENTS_SOAP_XML_UTIL_H_
#define OROVELA_CLIENTS_SOAP_XML_UTIL_H_

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace soap {

inline constexpr const char* kXsdNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXsiNs =
    "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kSoapEnvNs =
    "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoapEncNs =
    "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr const char* kWsdlSoapNs =
    "http://schemas.xmlsoap.org/wsdl/soap/";

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses `data` as a stand-alone document. Never touches the network or the
// file system, never substitutes entities and refuses any document that
// carries a DOCTYPE, so entity expansion and external entities cannot occur.
// Nesting is bounded by the parser's default depth limit. `what` names the
// document in error texts ("the service description", "the response").
// Throws SoapError when the text is not well-formed XML or is refused.
XmlDocPtr parseUntrustedXml(std::string_view data, const std::string& what);

struct QName {
  std::string ns;     // namespace URI; empty for no namespace
  std::string local;
  bool operator==(const QName&) const = default;
};

// Resolves a prefixed name taken from an attribute value of `context`
// through the namespaces in scope there. An unprefixed name takes the
// default namespace when `useDefault` (as type= and element= do). Empty when
// the prefix is not declared.
std::optional<QName> resolveQName(const xmlNode* context, std::string_view text,
                                  bool useDefault = true);

// A namespace URI as its declaration gives it. libxml2 before 2.13 keeps
// each `&` of a namespace declaration as the reference "&#38;" (while it
// decodes attribute values), so every namespace read from the parser goes
// through here and is compared and written in the one decoded form; with a
// libxml2 that gives the URI itself it is taken as it is. nullptr: "".
std::string namespaceUri(const xmlChar* href);
// Whether the namespace `href` holds, decoded, is `ns`.
bool namespaceIs(const xmlChar* href, std::string_view ns);

// True when `node` is an element named `local` in namespace `ns` (nullptr:
// no namespace).
bool isElement(const xmlNode* node, const char* ns, const char* local);
std::string nodeNs(const xmlNode* node);  // "" when none
inline const char* localName(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// The first element child of `parent`, and the element sibling after
// `node`; nullptr when there is none.
const xmlNode* firstElement(const xmlNode* parent);
const xmlNode* nextElement(const xmlNode* node);

// An attribute without namespace, or in namespace `ns`. Empty if absent.
std::optional<std::string> attribute(const xmlNode* node, const char* name);
std::optional<std::string> attributeNs(const xmlNode* node, const char* name,
                                       const char* ns);

// The concatenated text content of `node` (its character data and that of
// its descendants).
std::string textContent(const xmlNode* node);

// The markup of the children of `node`.
std::string innerXml(const xmlNode* node);

// Appends `text` escaped for element content.
void appendEscaped(std::string& out, std::string_view text);
// Appends `text` escaped for an attribute value in double quotes: as
// appendEscaped, and tab and line feed as references too, which a parser
// would otherwise turn into blanks.
void appendEscapedAttribute(std::string& out, std::string_view text);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_XML_UTIL_H_
