/*
 * Turns XML text into a libxml2 tree, reads names, attributes and text back out of it, and escapes
 * text for writing. The tree helpers walk nodes owned by the document that parseUntrustedXml
 * returns, so the XmlDocPtr must outlive every node pointer taken from it. Namespace comparisons
 * go through namespaceIs or namespaceUri, which even out how libxml2 versions store an ampersand.
 * A per-thread flag carries a DOCTYPE refusal from a C callback back to the parse that caused it.
 */
#include "soap/xml_util.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "soap/soap_client.h"

namespace soap {
namespace {

// Set by the DOCTYPE hook of the parse running on this thread.
thread_local bool sawDoctype = false;

// Replaces libxml2's handler for a DOCTYPE: the parse stops at the
// declaration's name, before any internal subset (and so any entity
// declaration) is read.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  // A C callback has no return value to report through and must not throw across libxml2's frames,
  // so the reason travels in the flag.
  sawDoctype = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// libxml2 ends its messages with a line feed, which would break the one-line SoapError text; a
// null message gives an empty string.
std::string trimmedMessage(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

XmlDocPtr parseUntrustedXml(std::string_view data, const std::string& what) {
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { xmlInitParser(); });
  // xmlCtxtReadMemory takes its length as an int, so a larger size would not survive the cast
  // below.
  if (data.size() > static_cast<std::size_t>(INT_MAX))
    throw SoapError(what + " is too large to be parsed (" +
                    std::to_string(data.size()) + " bytes)");
  if (data.empty()) throw SoapError(what + " is empty");

  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt || !ctxt->sax)
    throw SoapError("cannot create an XML parser (out of memory)");
  ctxt->sax->internalSubset = refuseDoctype;
  ctxt->sax->externalSubset = refuseDoctype;
  sawDoctype = false;

  // No NOENT, DTDLOAD, DTDATTR, DTDVALID or HUGE: entities stay references,
  // no DTD is fetched, and the parser's size and depth limits apply.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                      XML_PARSE_COMPACT;
  // NOERROR and NOWARNING only keep messages from being printed; the context still records the
  // last error, which is read below. NOCDATA turns CDATA sections into plain text nodes.
  XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), data.data(),
                                  static_cast<int>(data.size()), nullptr,
                                  nullptr, options));
  // Tested before well-formedness: the stopped parse may also leave no document, and the caller
  // would then get a misleading syntax error.
  if (sawDoctype) {
    sawDoctype = false;
    throw SoapError(what +
                    " carries a DOCTYPE declaration, which is not accepted");
  }
  if (!doc || !ctxt->wellFormed) {
    // The error belongs to the context, so its text is copied into strings while ctxt is still
    // alive.
    const xmlError* err = xmlCtxtGetLastError(ctxt.get());
    std::string reason =
        err ? trimmedMessage(err->message) : std::string("unknown error");
    std::string where =
        err && err->line > 0 ? " at line " + std::to_string(err->line) : "";
    throw SoapError(what + " is not well-formed XML" + where + ": " + reason);
  }
  if (doc->intSubset || doc->extSubset)
    throw SoapError(what +
                    " carries a DOCTYPE declaration, which is not accepted");
  return doc;
}

// Splits at the first colon and looks the prefix up from context outward: "p:x" gives the URI
// bound to p and "x", while ":x", "p:" and blank text give nothing.
std::optional<QName> resolveQName(const xmlNode* context, std::string_view text,
                                  bool useDefault) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                           text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  auto colon = text.find(':');
  std::string prefix;
  std::string local;
  if (colon == std::string_view::npos) {
    local = std::string(text);
  } else {
    prefix = std::string(text.substr(0, colon));
    local = std::string(text.substr(colon + 1));
    if (prefix.empty() || local.empty()) return std::nullopt;
  }
  auto* node = const_cast<xmlNode*>(context);
  if (prefix.empty() && !useDefault) return QName{"", local};
  xmlNs* ns = xmlSearchNs(node->doc, node,
                          prefix.empty() ? nullptr
                                         : reinterpret_cast<const xmlChar*>(
                                               prefix.c_str()));
  if (!ns || !ns->href) {
    // No default namespace is in scope, so the name is in none; an undeclared prefix, in contrast,
    // reaches the caller as an empty result.
    if (prefix.empty()) return QName{"", local};
    return std::nullopt;
  }
  return QName{namespaceUri(ns->href), local};
}

namespace {

constexpr std::string_view kAmpersandReference = "&#38;";

// Whether this libxml2 keeps an `&` of a namespace declaration as "&#38;"
// (2.9 does, 2.13 gives the URI itself); asked once, of the parser itself,
// so that a URI holding the text "&#38;" is never decoded twice.
bool parserKeepsAmpersandReference() {
  // The function-local static runs the probe once, even when several threads arrive together; a
  // failed probe counts as false, so URIs are then taken unchanged.
  static const bool keeps = [] {
    static constexpr char kProbe[] = "<a xmlns:p=\"&amp;\"/>";
    xmlDoc* doc = xmlReadMemory(kProbe, sizeof kProbe - 1, nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR |
                                    XML_PARSE_NOWARNING);
    if (!doc) return false;
    const xmlNode* root = xmlDocGetRootElement(doc);
    const bool kept = root && root->nsDef && root->nsDef->href &&
                      kAmpersandReference ==
                          reinterpret_cast<const char*>(root->nsDef->href);
    xmlFreeDoc(doc);
    return kept;
  }();
  return keeps;
}

}  // namespace

// Scans left to right and drops what it has handled, so a produced ampersand is not read again:
// when decoding applies, "&#38;#38;" becomes "&#38;" and not "&".
std::string namespaceUri(const xmlChar* href) {
  std::string_view kept(href ? reinterpret_cast<const char*>(href) : "");
  if (!parserKeepsAmpersandReference()) return std::string(kept);
  std::string out;
  out.reserve(kept.size());
  for (std::size_t at; (at = kept.find(kAmpersandReference)) != kept.npos;) {
    out.append(kept.substr(0, at));
    out += '&';
    kept.remove_prefix(at + kAmpersandReference.size());
  }
  out.append(kept);
  return out;
}

bool namespaceIs(const xmlChar* href, std::string_view ns) {
  std::string_view kept(href ? reinterpret_cast<const char*>(href) : "");
  // No reference: the bytes are the URI (the usual case, without copying).
  if (kept.find('&') == kept.npos || !parserKeepsAmpersandReference())
    return kept == ns;
  return namespaceUri(href) == ns;
}

std::string nodeNs(const xmlNode* node) {
  return namespaceUri(node->ns ? node->ns->href : nullptr);
}

bool isElement(const xmlNode* node, const char* ns, const char* local) {
  if (!node || node->type != XML_ELEMENT_NODE) return false;
  if (std::strcmp(localName(node), local) != 0) return false;
  return namespaceIs(node->ns ? node->ns->href : nullptr, ns ? ns : "");
}

const xmlNode* firstElement(const xmlNode* parent) {
  for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

const xmlNode* nextElement(const xmlNode* node) {
  for (const xmlNode* c = node->next; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// Compares the local name first, then the namespace; with a null ns an attribute such as i:nil is
// passed over even if its local name matches.
std::optional<std::string> attributeNs(const xmlNode* node, const char* name,
                                       const char* ns) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0)
      continue;
    if (!namespaceIs(a->ns ? a->ns->href : nullptr, ns ? ns : "")) continue;
    // The 1 asks for entity references to be replaced by their text. The returned string must be
    // released with xmlFree; null becomes "", so a present but empty attribute differs from an
    // absent one.
    xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
  return attributeNs(node, name, nullptr);
}

namespace {
// Recurses in document order, so text a, a child holding 1, then text b give "a1b"; comments and
// processing instructions add nothing.
void appendText(const xmlNode* node, std::string& out) {
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      appendText(c, out);
    }
  }
}
}  // namespace

std::string textContent(const xmlNode* node) {
  std::string out;
  appendText(node, out);
  return out;
}

std::string innerXml(const xmlNode* node) {
  std::string out;
  xmlBuffer* buf = xmlBufferCreate();
  if (!buf) return out;
  // Namespace declarations made on node itself or above it are not part of the output.
  for (xmlNode* c = node->children; c; c = c->next)
    xmlNodeDump(buf, node->doc, c, 0, 0);
  out.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
             static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

namespace {
// start marks the first byte not yet written, so unchanged runs are copied whole. For "a<b" the
// loop reaches i = 1, appends "a" and "&lt;", sets start to 2, and the final append adds "b".
void appendWithReferences(std::string& out, std::string_view text,
                          bool attribute) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* rep = nullptr;
    switch (text[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = "&quot;"; break;
      case '\r': rep = "&#13;"; break;  // would be folded into a line feed
      // Attribute values are normalised: both would arrive as blanks.
      case '\t': if (attribute) rep = "&#9;"; break;
      case '\n': if (attribute) rep = "&#10;"; break;
      default: continue;
    }
    // Tab or line feed in element content: it stays in the pending run.
    if (!rep) continue;
    out.append(text.data() + start, i - start);
    out += rep;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}
}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  appendWithReferences(out, text, false);
}

void appendEscapedAttribute(std::string& out, std::string_view text) {
  appendWithReferences(out, text, true);
}

}  // namespace soap
