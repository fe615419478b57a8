#include "soap/message_tree.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/dict.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <limits>

#include "soap/soap_client.h"
#include "soap/xml_util.h"

namespace soap {

// Deeper nesting than any SOAP message needs; the parser's own limit is
// the same.
constexpr std::size_t kMaxDepth = 256;

struct MessageTree::Builder {
  MessageTree* tree = nullptr;
  xmlParserCtxtPtr ctxt = nullptr;
  std::vector<Index> open;
  bool sawDoctype = false;
  std::string problem;

  void stop(std::string why) {
    if (problem.empty()) problem = std::move(why);
    xmlStopParser(ctxt);
  }

  static Builder& of(void* ctx) { return *static_cast<Builder*>(ctx); }

  static void onStart(void* ctx, const xmlChar* localname, const xmlChar*,
                      const xmlChar* uri, int, const xmlChar**,
                      int nbAttributes, int, const xmlChar** attributes) {
    Builder& b = of(ctx);
    auto& nodes = b.tree->nodes_;
    if (b.open.size() >= kMaxDepth) {
      b.stop("elements are nested more than " + std::to_string(kMaxDepth) +
             " deep");
      return;
    }
    if (nodes.size() >= static_cast<std::size_t>(std::numeric_limits<Index>::max())) {
      b.stop("it holds too many elements");
      return;
    }
    const Index idx = static_cast<Index>(nodes.size());
    Node n;
    n.ns = uri ? reinterpret_cast<const char*>(uri) : "";
    n.local = reinterpret_cast<const char*>(localname);
    n.parent = b.open.empty() ? kNone : b.open.back();
    for (int i = 0; i < nbAttributes; ++i) {
      const xmlChar** a = attributes + 5 * i;
      const char* name = reinterpret_cast<const char*>(a[0]);
      const char* value = reinterpret_cast<const char*>(a[3]);
      const auto len = static_cast<std::size_t>(a[4] - a[3]);
      if (a[2] == nullptr) {
        std::string& attrs = b.tree->attrs_;
        if (std::strcmp(name, "id") == 0) {
          n.idBegin = static_cast<std::uint32_t>(attrs.size());
          n.idLen = static_cast<std::int32_t>(len);
          attrs.append(value, len);
        } else if (std::strcmp(name, "href") == 0) {
          n.hrefBegin = static_cast<std::uint32_t>(attrs.size());
          n.hrefLen = static_cast<std::int32_t>(len);
          attrs.append(value, len);
        }
      } else if (std::strcmp(name, "nil") == 0 &&
                 std::strcmp(reinterpret_cast<const char*>(a[2]), kXsiNs) == 0) {
        std::string_view v = std::string_view(value, len);
        n.nil = v == "true" || v == "1";
      } else if ((std::strcmp(name, "offset") == 0 ||
                  std::strcmp(name, "position") == 0) &&
                 std::strcmp(reinterpret_cast<const char*>(a[2]), kSoapEncNs) == 0) {
        n.sparse = true;
      }
    }
    nodes.push_back(n);
    if (n.parent != kNone) {
      Node& p = nodes[n.parent];
      if (p.lastChild != kNone)
        nodes[p.lastChild].next = idx;
      else
        p.firstChild = idx;
      p.lastChild = idx;
    }
    b.open.push_back(idx);
  }

  static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Builder& b = of(ctx);
    if (!b.open.empty()) b.open.pop_back();
  }

  static void onText(void* ctx, const xmlChar* ch, int len) {
    Builder& b = of(ctx);
    if (b.open.empty() || len <= 0) return;
    Node& n = b.tree->nodes_[b.open.back()];
    std::string& text = b.tree->text_;
    if (n.textLen == 0) {
      n.textBegin = static_cast<std::uint32_t>(text.size());
    } else if (n.textBegin + n.textLen != text.size()) {
      // Text resumed after a child element: move this node's text to the
      // end so that it stays contiguous.
      std::string earlier = text.substr(n.textBegin, n.textLen);
      n.textBegin = static_cast<std::uint32_t>(text.size());
      text += earlier;
    }
    text.append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    n.textLen += static_cast<std::uint32_t>(len);
  }

  // A DOCTYPE stops the parse at its name, before any internal subset.
  static void onDoctype(void* ctx, const xmlChar*, const xmlChar*,
                        const xmlChar*) {
    Builder& b = of(ctx);
    b.sawDoctype = true;
    xmlStopParser(b.ctxt);
  }
};

MessageTree::MessageTree(MessageTree&& o) noexcept
    : nodes_(std::move(o.nodes_)),
      text_(std::move(o.text_)),
      attrs_(std::move(o.attrs_)),
      dict_(o.dict_) {
  o.dict_ = nullptr;
}

MessageTree& MessageTree::operator=(MessageTree&& o) noexcept {
  if (this != &o) {
    if (dict_) xmlDictFree(static_cast<xmlDictPtr>(dict_));
    nodes_ = std::move(o.nodes_);
    text_ = std::move(o.text_);
    attrs_ = std::move(o.attrs_);
    dict_ = o.dict_;
    o.dict_ = nullptr;
  }
  return *this;
}

MessageTree::~MessageTree() {
  if (dict_) xmlDictFree(static_cast<xmlDictPtr>(dict_));
}

std::string MessageTree::allText(Index n) const {
  std::string out(text(n));
  for (Index c = firstChild(n); c != kNone; c = next(c)) out += allText(c);
  return out;
}

MessageTree MessageTree::parse(std::string_view data, const std::string& what) {
  if (data.size() > static_cast<std::size_t>(INT_MAX))
    throw SoapError(what + " is too large to be parsed (" +
                    std::to_string(data.size()) + " bytes)");
  if (data.empty()) throw SoapError(what + " is empty");
  xmlInitParser();

  xmlParserCtxtPtr ctxt =
      xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
  if (!ctxt) throw SoapError("cannot create an XML parser (out of memory)");

  MessageTree tree;
  tree.nodes_.reserve(data.size() / 32);
  tree.text_.reserve(data.size() / 3);
  Builder builder;
  builder.tree = &tree;
  builder.ctxt = ctxt;

  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = Builder::onStart;
  sax.endElementNs = Builder::onEnd;
  sax.characters = Builder::onText;
  sax.cdataBlock = Builder::onText;
  sax.internalSubset = Builder::onDoctype;
  sax.externalSubset = Builder::onDoctype;

  xmlSAXHandler* defaultSax = ctxt->sax;
  ctxt->sax = &sax;
  ctxt->userData = &builder;
  // No NOENT, DTDLOAD, DTDATTR, DTDVALID or HUGE, as for every untrusted
  // document.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR |
                              XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  xmlParseDocument(ctxt);
  ctxt->sax = defaultSax;

  std::string error;
  if (builder.sawDoctype) {
    error = what + " carries a DOCTYPE declaration, which is not accepted";
  } else if (!builder.problem.empty()) {
    error = what + " is refused: " + builder.problem;
  } else if (!ctxt->wellFormed || tree.nodes_.empty()) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    std::string reason = err && err->message ? err->message : "no root element";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
      reason.pop_back();
    std::string where =
        err && err->line > 0 ? " at line " + std::to_string(err->line) : "";
    error = what + " is not well-formed XML" + where + ": " + reason;
  }
  if (error.empty() && ctxt->dict) {
    xmlDictReference(ctxt->dict);
    tree.dict_ = ctxt->dict;
  }
  xmlFreeParserCtxt(ctxt);
  if (!error.empty()) throw SoapError(error);
  return tree;
}

}  // namespace soap
