/*
 * Builds the flat element tree and manages its memory. parse tries the strict scanner first and
 * falls back to parseGeneral, where libxml2's SAX callbacks in Builder turn start tags, text and
 * end tags into changes to the tree. Nodes refer to one another, to names and to text by index or
 * offset, and a stack of open elements tells where the next node or text belongs. Names read by
 * libxml2 are views into its dictionary, so the tree holds a reference to that dictionary, which
 * passes along on a move and is released by the destructor.
 */
#include "soap/message_tree.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/dict.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "soap/message_tree_marks.h"
#include "soap/soap_client.h"
#include "soap/xml_util.h"

namespace soap {

// The candidate index is the size of names_ before the insertion, which is where push_back then
// puts a new name; a known name keeps its old index. Only views are stored, so the caller's
// characters must outlive the tree.
std::uint32_t MessageTree::internName(std::string_view ns,
                                      std::string_view local) {
  auto [it, added] = nameIndex_.try_emplace(
      Name{ns, local}, static_cast<std::uint32_t>(names_.size()));
  if (added) names_.push_back(Name{ns, local});
  return it->second;
}

// Links the new node in constant time through the parent's lastChild: with root 0 and children 1
// and 2, nodes_[0].firstChild becomes 1 and nodes_[1].next becomes 2.
void MessageTree::openElement(std::uint32_t name, const Marks& marks,
                              std::vector<OpenElement>& open) {
  const Index idx = static_cast<Index>(nodes_.size());
  Node n;
  n.name = name;
  // Few elements carry these attributes, so a node holds just an index to them. An empty id gets
  // length 0, which hasId tells apart from the -1 of a missing one.
  if (marks.hasId || marks.hasHref) {
    Refs r;
    if (marks.hasId) {
      r.idBegin = static_cast<std::uint32_t>(attrs_.size());
      r.idLen = static_cast<std::int32_t>(marks.id.size());
      attrs_.append(marks.id);
    }
    if (marks.hasHref) {
      r.hrefBegin = static_cast<std::uint32_t>(attrs_.size());
      r.hrefLen = static_cast<std::int32_t>(marks.href.size());
      attrs_.append(marks.href);
    }
    n.refs = static_cast<std::int32_t>(refs_.size());
    refs_.push_back(r);
  }
  n.nil = marks.nil;
  n.sparse = marks.sparse;
  nodes_.push_back(n);
  if (!open.empty()) {
    OpenElement& parent = open.back();
    if (parent.lastChild != kNone)
      nodes_[parent.lastChild].next = idx;
    else
      nodes_[parent.index].firstChild = idx;
    parent.lastChild = idx;
  }
  // This comes last because growing `open` may invalidate `parent`.
  open.push_back({idx, kNone});
}

// One element's text may arrive in several pieces, yet text() returns a single view, so the pieces
// must end up side by side. Without source_, as in parseGeneral, all text is copied to text_.
void MessageTree::appendText(Index element, const char* data,
                             std::size_t len) {
  Node& n = nodes_[element];
  if (n.textLen == 0 && source_ != nullptr) {
    // The scanner's text is the document's own bytes: refer to them.
    n.textOwned = false;
    n.textBegin = static_cast<std::uint32_t>(data - source_);
    n.textLen = static_cast<std::uint32_t>(len);
    return;
  }
  if (!n.textOwned) {
    // Text resumed after a child element: gather both parts in text_.
    n.textOwned = true;
    const std::uint32_t begin = static_cast<std::uint32_t>(text_.size());
    text_.append(source_ + n.textBegin, n.textLen);
    n.textBegin = begin;
  } else if (n.textLen == 0) {
    n.textBegin = static_cast<std::uint32_t>(text_.size());
  } else if (n.textBegin + n.textLen != text_.size()) {
    // Text resumed after a child element: move this node's text to the
    // end so that it stays contiguous.
    std::string earlier = text_.substr(n.textBegin, n.textLen);
    // For <p>ab<c>c</c>d</p> read without source_, text_ is "abc" when "d" arrives: "ab" is copied
    // to offset 3, giving "abcab", then "abcabd", and p's text is the 3 bytes from there. The
    // first "ab" stays behind unused.
    n.textBegin = static_cast<std::uint32_t>(text_.size());
    text_ += earlier;
  }
  text_.append(data, len);
  n.textLen += static_cast<std::uint32_t>(len);
}

// The state of one libxml2 parse, which the static callbacks reach through the context's userData.
struct MessageTree::Builder {
  MessageTree* tree = nullptr;
  xmlParserCtxtPtr ctxt = nullptr;
  std::vector<OpenElement> open;
  const xmlChar* lastUri = nullptr;
  const xmlChar* lastLocal = nullptr;
  std::uint32_t lastName = 0;
  bool haveLast = false;
  bool sawDoctype = false;
  std::string problem;

  void stop(std::string why) {
    // The first reason is kept, as it is the one that stopped the parse.
    if (problem.empty()) problem = std::move(why);
    xmlStopParser(ctxt);
  }

  static Builder& of(void* ctx) { return *static_cast<Builder*>(ctx); }

  // The element's namespace URI decoded (namespaceUri), kept in the
  // parser's dictionary, which the tree holds on to, so that the name table
  // can refer to it.
  std::string_view decodedUri(const xmlChar* uri) {
    if (!uri) return "";
    const auto* kept = reinterpret_cast<const char*>(uri);
    if (!std::strchr(kept, '&')) return kept;
    const std::string decoded = namespaceUri(uri);
    // The dictionary makes its own copy, so the result outlives the local `decoded`.
    const xmlChar* stored = xmlDictLookup(
        ctxt->dict, reinterpret_cast<const xmlChar*>(decoded.data()),
        static_cast<int>(decoded.size()));
    if (!stored) {
      stop("out of memory");
      return "";
    }
    return reinterpret_cast<const char*>(stored);
  }

  static void onStart(void* ctx, const xmlChar* localname, const xmlChar*,
                      const xmlChar* uri, int, const xmlChar**,
                      int nbAttributes, int, const xmlChar** attributes) {
    Builder& b = of(ctx);
    auto& nodes = b.tree->nodes_;
    // `open` holds the ancestors, so an element with kMaxDepth of them is refused before it is
    // added. This also bounds the recursion of allText.
    if (b.open.size() >= kMaxDepth) {
      b.stop("elements are nested more than " + std::to_string(kMaxDepth) +
             " deep");
      return;
    }
    // Keeps the cast to the signed Index in openElement from overflowing.
    if (nodes.size() >= static_cast<std::size_t>(std::numeric_limits<Index>::max())) {
      b.stop("it holds too many elements");
      return;
    }
    Marks marks;
    for (int i = 0; i < nbAttributes; ++i) {
      // libxml2 passes five pointers an attribute: local name, prefix, namespace URI, value begin
      // and value end. The value has no terminating NUL, hence the length from the last two.
      const xmlChar** a = attributes + 5 * i;
      const char* name = reinterpret_cast<const char*>(a[0]);
      const char* value = reinterpret_cast<const char*>(a[3]);
      const auto len = static_cast<std::size_t>(a[4] - a[3]);
      const char* attrNs = reinterpret_cast<const char*>(a[2]);
      markAttribute(marks, attrNs ? attrNs : "", name,
                    std::string_view(value, len));
    }
    // libxml2's names are unique strings of its dictionary: the same
    // pointers are the same name, as they are for every item of an array.
    if (uri != b.lastUri || localname != b.lastLocal || !b.haveLast) {
      b.lastName = b.tree->internName(b.decodedUri(uri),
                                      reinterpret_cast<const char*>(localname));
      // The raw pointer is remembered, not the decoded URI, because the next call is compared by
      // its raw pointer.
      b.lastUri = uri;
      b.lastLocal = localname;
      b.haveLast = true;
    }
    b.tree->openElement(b.lastName, marks, b.open);
  }

  static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Builder& b = of(ctx);
    if (!b.open.empty()) b.open.pop_back();
  }

  static void onText(void* ctx, const xmlChar* ch, int len) {
    Builder& b = of(ctx);
    // Text outside the root belongs to no element and is dropped.
    if (b.open.empty() || len <= 0) return;
    b.tree->appendText(b.open.back().index, reinterpret_cast<const char*>(ch),
                       static_cast<std::size_t>(len));
  }

  // A DOCTYPE stops the parse at its name, before any internal subset.
  static void onDoctype(void* ctx, const xmlChar*, const xmlChar*,
                        const xmlChar*) {
    Builder& b = of(ctx);
    b.sawDoctype = true;
    xmlStopParser(b.ctxt);
  }
};

// Nodes hold offsets into text_ and attrs_, not pointers, so they stay valid even if moving a
// short string relocates its bytes. Clearing o.dict_ leaves one owner of the dictionary reference.
MessageTree::MessageTree(MessageTree&& o) noexcept
    : nodes_(std::move(o.nodes_)),
      names_(std::move(o.names_)),
      nameIndex_(std::move(o.nameIndex_)),
      refs_(std::move(o.refs_)),
      text_(std::move(o.text_)),
      attrs_(std::move(o.attrs_)),
      source_(o.source_),
      dict_(o.dict_) {
  o.dict_ = nullptr;
}

MessageTree& MessageTree::operator=(MessageTree&& o) noexcept {
  if (this != &o) {
    // Releases this tree's own reference before the pointer is overwritten; without it the old
    // dictionary would leak.
    if (dict_) xmlDictFree(static_cast<xmlDictPtr>(dict_));
    nodes_ = std::move(o.nodes_);
    names_ = std::move(o.names_);
    nameIndex_ = std::move(o.nameIndex_);
    refs_ = std::move(o.refs_);
    text_ = std::move(o.text_);
    attrs_ = std::move(o.attrs_);
    source_ = o.source_;
    dict_ = o.dict_;
    o.dict_ = nullptr;
  }
  return *this;
}

MessageTree::~MessageTree() {
  if (dict_) xmlDictFree(static_cast<xmlDictPtr>(dict_));
}

// For <a>x<b>y</b>z</a> the result is "xzy".
std::string MessageTree::allText(Index n) const {
  std::string out(text(n));
  for (Index c = firstChild(n); c != kNone; c = next(c)) out += allText(c);
  return out;
}

MessageTree MessageTree::parse(std::string_view data, const std::string& what) {
  // The scanner's empty result is no error: parseGeneral then either reads the document or says
  // what is wrong with it. Larger input goes straight there to be refused.
  if (data.size() <= static_cast<std::size_t>(INT_MAX)) {
    if (std::optional<MessageTree> plain = parsePlain(data))
      return std::move(*plain);
  }
  return parseGeneral(data, what);
}

MessageTree MessageTree::parseGeneral(std::string_view data,
                                      const std::string& what) {
  // libxml2 takes the length as an int.
  if (data.size() > static_cast<std::size_t>(INT_MAX))
    throw SoapError(what + " is too large to be parsed (" +
                    std::to_string(data.size()) + " bytes)");
  if (data.empty()) throw SoapError(what + " is empty");
  xmlInitParser();

  xmlParserCtxtPtr ctxt =
      xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
  if (!ctxt) throw SoapError("cannot create an XML parser (out of memory)");

  MessageTree tree;
  // Both sizes are guesses that save regrowth, not limits: 3200 bytes of input reserve 100 nodes
  // and 1066 bytes of text.
  tree.nodes_.reserve(data.size() / 32);
  tree.text_.reserve(data.size() / 3);
  Builder builder;
  builder.tree = &tree;
  builder.ctxt = ctxt;

  xmlSAXHandler sax;
  // Callbacks left null are not called, so comments and processing instructions leave no trace in
  // the tree.
  std::memset(&sax, 0, sizeof sax);
  // Without this mark libxml2 would use the older startElement callbacks, which are null here.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = Builder::onStart;
  sax.endElementNs = Builder::onEnd;
  sax.characters = Builder::onText;
  sax.cdataBlock = Builder::onText;
  sax.internalSubset = Builder::onDoctype;
  sax.externalSubset = Builder::onDoctype;

  // xmlFreeParserCtxt frees the context's handler, so the context's own one must be back in place
  // before then; `sax` lives on the stack.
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
  // The callbacks' own reasons are tested first, so that a parse they stopped is reported by its
  // cause and not by what libxml2 makes of the halt.
  if (builder.sawDoctype) {
    error = what + " carries a DOCTYPE declaration, which is not accepted";
  } else if (!builder.problem.empty()) {
    error = what + " is refused: " + builder.problem;
  } else if (!ctxt->wellFormed || tree.nodes_.empty()) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    // Copied, because `err` belongs to the context that is freed below.
    std::string reason = err && err->message ? err->message : "no root element";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
      reason.pop_back();
    std::string where =
        err && err->line > 0 ? " at line " + std::to_string(err->line) : "";
    error = what + " is not well-formed XML" + where + ": " + reason;
  }
  // The reference must be taken before the context is freed, which drops its own; otherwise the
  // views in names_ would dangle.
  if (error.empty() && ctxt->dict) {
    xmlDictReference(ctxt->dict);
    tree.dict_ = ctxt->dict;
  }
  xmlFreeParserCtxt(ctxt);
  // Thrown only now, so that the context is freed on failure too.
  if (!error.empty()) throw SoapError(error);
  return tree;
}

}  // namespace soap
