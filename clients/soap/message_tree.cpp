#include "soap/message_tree.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/dict.h>
#include <libxml/xmlerror.h>

#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "soap/soap_client.h"
#include "soap/xml_util.h"

namespace soap {

// Deeper nesting than any SOAP message needs; the parser's own limit is
// the same.
constexpr std::size_t kMaxDepth = 256;

namespace {

// Notes the attributes a response decoder asks about: unqualified id and
// href, xsi:nil, and SOAP-ENC:offset / SOAP-ENC:position.
template <typename Marks>
void markAttribute(Marks& marks, std::string_view ns, std::string_view name,
                   std::string_view value) {
  if (ns.empty()) {
    if (name == "id") {
      marks.id = value;
      marks.hasId = true;
    } else if (name == "href") {
      marks.href = value;
      marks.hasHref = true;
    }
  } else if (name == "nil" && ns == kXsiNs) {
    marks.nil = value == "true" || value == "1";
  } else if ((name == "offset" || name == "position") && ns == kSoapEncNs) {
    marks.sparse = true;
  }
}

}  // namespace

std::uint32_t MessageTree::internName(std::string_view ns,
                                      std::string_view local) {
  auto [it, added] = nameIndex_.try_emplace(
      Name{ns, local}, static_cast<std::uint32_t>(names_.size()));
  if (added) names_.push_back(Name{ns, local});
  return it->second;
}

void MessageTree::openElement(std::uint32_t name, const Marks& marks,
                              std::vector<OpenElement>& open) {
  const Index idx = static_cast<Index>(nodes_.size());
  Node n;
  n.name = name;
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
  open.push_back({idx, kNone});
}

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
    n.textBegin = static_cast<std::uint32_t>(text_.size());
    text_ += earlier;
  }
  text_.append(data, len);
  n.textLen += static_cast<std::uint32_t>(len);
}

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
    if (b.open.size() >= kMaxDepth) {
      b.stop("elements are nested more than " + std::to_string(kMaxDepth) +
             " deep");
      return;
    }
    if (nodes.size() >= static_cast<std::size_t>(std::numeric_limits<Index>::max())) {
      b.stop("it holds too many elements");
      return;
    }
    Marks marks;
    for (int i = 0; i < nbAttributes; ++i) {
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

std::string MessageTree::allText(Index n) const {
  std::string out(text(n));
  for (Index c = firstChild(n); c != kNone; c = next(c)) out += allText(c);
  return out;
}

MessageTree MessageTree::parse(std::string_view data, const std::string& what) {
  if (data.size() <= static_cast<std::size_t>(INT_MAX)) {
    if (std::optional<MessageTree> plain = parsePlain(data))
      return std::move(*plain);
  }
  return parseGeneral(data, what);
}

MessageTree MessageTree::parseGeneral(std::string_view data,
                                      const std::string& what) {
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

// ---------------------------------------------------------------------------
// The plain-form scanner. It accepts a strict subset of XML in which no
// byte needs translating (no references, no line-end or attribute-value
// normalisation, ASCII only), so that names, namespace URIs and text are
// the document's own bytes, and it declines everything else, malformed
// documents included, for parseGeneral to read or refuse.

namespace {

constexpr std::size_t kMaxPlainName = 1000;
constexpr std::size_t kMaxPlainValue = std::size_t{1} << 20;
constexpr std::size_t kMaxPlainText = 10000000;
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNs = "http://www.w3.org/2000/xmlns/";

// Byte classes of the scanner.
enum : unsigned char {
  kNameStart = 1,  // may begin a name: ASCII letters and '_'
  kNameChar = 2,   // may continue one: those, digits, '-' and '.'
  kPlainText = 4,  // stands for itself in character data
  kPlainValue = 8, // stands for itself in an attribute value (quotes aside)
};

constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = kPlainText | kPlainValue;
  t['<'] = 0;
  t['&'] = 0;
  t['\t'] = kPlainText;
  t['\n'] = kPlainText;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameStart | kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameStart | kNameChar;
  t['_'] |= kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kNameChar;
  t['-'] |= kNameChar;
  t['.'] |= kNameChar;
  return t;
}();

bool hasClass(char c, unsigned char cls) {
  return (kByteClass[static_cast<unsigned char>(c)] & cls) != 0;
}
bool isNameStart(char c) { return hasClass(c, kNameStart); }

bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

struct MessageTree::Scanner {
  struct QualifiedName {
    std::string_view whole, prefix, local;
  };
  struct Attribute {
    QualifiedName name;
    std::string_view value;
  };
  struct Binding {
    std::string_view prefix, uri;
  };
  struct OpenTag {
    std::string_view name;
    std::size_t bindingsBefore;
  };

  const char* p;
  const char* end;
  MessageTree& tree;
  std::vector<OpenElement> open;
  std::vector<OpenTag> tags;
  std::vector<Binding> bindings;
  std::vector<Attribute> attributes;

  void skipSpace() {
    while (p < end && isXmlSpace(*p)) ++p;
  }

  bool literal(std::string_view text) {
    if (static_cast<std::size_t>(end - p) < text.size() ||
        std::string_view(p, text.size()) != text)
      return false;
    p += text.size();
    return true;
  }

  bool ncName(std::string_view& name) {
    const char* start = p;
    if (p == end || !isNameStart(*p)) return false;
    ++p;
    while (p < end && hasClass(*p, kNameChar)) ++p;
    name = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  }

  bool qualifiedName(QualifiedName& q) {
    const char* start = p;
    std::string_view first;
    if (!ncName(first)) return false;
    if (p < end && *p == ':') {
      ++p;
      q.prefix = first;
      if (!ncName(q.local)) return false;
    } else {
      q.prefix = {};
      q.local = first;
    }
    q.whole = std::string_view(start, static_cast<std::size_t>(p - start));
    return q.whole.size() <= kMaxPlainName;
  }

  // A quoted attribute value whose bytes stand for themselves.
  bool quotedValue(std::string_view& value) {
    if (p == end || (*p != '"' && *p != '\'')) return false;
    const char quote = *p++;
    const char* start = p;
    while (p < end && *p != quote) {
      if (!hasClass(*p, kPlainValue)) return false;
      ++p;
    }
    if (p == end) return false;
    value = std::string_view(start, static_cast<std::size_t>(p - start));
    ++p;
    return value.size() <= kMaxPlainValue;
  }

  // <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"] ?>
  bool declaration() {
    auto pseudo = [this](std::string_view name, std::string_view& value) {
      const char* before = p;
      skipSpace();
      if (p == before || !literal(name)) return false;
      skipSpace();
      if (!literal("=")) return false;
      skipSpace();
      return quotedValue(value);
    };
    p += 5;  // "<?xml"
    std::string_view value;
    if (!pseudo("version", value) || value != "1.0") return false;
    const char* mark = p;
    if (pseudo("encoding", value)) {
      if (value.size() != 5) return false;
      for (std::size_t i = 0; i < 5; ++i) {
        char c = value[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != "UTF-8"[i]) return false;
      }
      mark = p;
    } else {
      p = mark;
    }
    if (pseudo("standalone", value)) {
      if (value != "yes" && value != "no") return false;
    } else {
      p = mark;
    }
    skipSpace();
    return literal("?>");
  }

  std::optional<std::string_view> resolve(std::string_view prefix) const {
    for (std::size_t i = bindings.size(); i-- > 0;)
      if (bindings[i].prefix == prefix) return bindings[i].uri;
    if (prefix.empty()) return std::string_view();
    return std::nullopt;
  }

  // At '<' of a start tag.
  // The last start tag read that declared no namespace: its bytes (after
  // the '<', up to and with the '>') and what they gave. A start tag with
  // the same bytes under the same bindings gives the same element, so the
  // items of an array are read by one comparison each.
  struct RepeatedTag {
    std::string_view bytes, name;
    std::uint32_t nameIndex;
    Marks marks;
    bool empty = false;
    std::size_t bindingsVersion = 0;
  };
  std::optional<RepeatedTag> lastTag;
  std::size_t bindingsVersion = 0;  // changes whenever the bindings do

  bool repeatTag() {
    const RepeatedTag& t = *lastTag;
    const std::size_t n = t.bytes.size();
    if (t.bindingsVersion != bindingsVersion ||
        static_cast<std::size_t>(end - p - 1) < n ||
        std::memcmp(p + 1, t.bytes.data(), n) != 0)
      return false;
    if (open.size() >= kMaxDepth ||
        tree.nodes_.size() >=
            static_cast<std::size_t>(std::numeric_limits<Index>::max()))
      return false;
    p += 1 + n;
    tree.openElement(t.nameIndex, t.marks, open);
    if (t.empty)
      open.pop_back();
    else
      tags.push_back({t.name, bindings.size()});
    return true;
  }

  bool startTag() {
    if (lastTag && repeatTag()) return true;
    const char* const tagStart = ++p;
    QualifiedName name;
    if (!qualifiedName(name)) return false;
    attributes.clear();
    bool declares = false;  // an attribute named xmlns or xmlns:*
    while (true) {
      const char* before = p;
      skipSpace();
      if (p == end) return false;
      if (*p == '>' || *p == '/') break;
      if (p == before) return false;
      Attribute a;
      if (!qualifiedName(a.name)) return false;
      skipSpace();
      if (!literal("=")) return false;
      skipSpace();
      if (!quotedValue(a.value)) return false;
      for (const Attribute& other : attributes)
        if (other.name.whole == a.name.whole) return false;
      if (a.name.prefix.empty() ? a.name.local == "xmlns"
                                : a.name.prefix == "xmlns")
        declares = true;
      attributes.push_back(a);
    }
    bool empty = false;
    if (*p == '/') {
      ++p;
      if (p == end || *p != '>') return false;
      empty = true;
    }
    ++p;

    const std::size_t bindingsBefore = bindings.size();
    for (const Attribute& a : attributes) {
      if (!declares) break;
      const bool declaresDefault = a.name.prefix.empty() && a.name.local == "xmlns";
      if (!declaresDefault && a.name.prefix != "xmlns") continue;
      if (a.value == kXmlNs || a.value == kXmlnsNs) return false;
      if (!declaresDefault &&
          (a.value.empty() || a.name.local == "xml" || a.name.local == "xmlns"))
        return false;
      bindings.push_back({declaresDefault ? std::string_view() : a.name.local,
                          a.value});
    }
    if (name.prefix == "xml" || name.prefix == "xmlns") return false;
    const std::optional<std::string_view> ns = resolve(name.prefix);
    if (!ns) return false;

    Marks marks;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      const Attribute& a = attributes[i];
      if (a.name.prefix.empty()) {
        if (a.name.local != "xmlns") markAttribute(marks, "", a.name.local, a.value);
        continue;
      }
      if (a.name.prefix == "xmlns") continue;
      if (a.name.prefix == "xml") return false;
      const std::optional<std::string_view> attrNs = resolve(a.name.prefix);
      if (!attrNs) return false;
      // Two prefixes for one namespace still make one attribute twice.
      for (std::size_t k = 0; k < i; ++k) {
        const Attribute& b = attributes[k];
        if (!b.name.prefix.empty() && b.name.prefix != "xmlns" &&
            b.name.local == a.name.local && resolve(b.name.prefix) == attrNs)
          return false;
      }
      markAttribute(marks, *attrNs, a.name.local, a.value);
    }

    if (open.size() >= kMaxDepth ||
        tree.nodes_.size() >=
            static_cast<std::size_t>(std::numeric_limits<Index>::max()))
      return false;
    const std::uint32_t nameIndex = tree.internName(*ns, name.local);
    tree.openElement(nameIndex, marks, open);
    if (bindings.size() != bindingsBefore) ++bindingsVersion;
    if (empty) {
      open.pop_back();
      if (bindings.size() != bindingsBefore) {
        bindings.resize(bindingsBefore);
        ++bindingsVersion;
      }
    } else {
      tags.push_back({name.whole, bindingsBefore});
    }
    if (!declares) {
      lastTag = RepeatedTag{
          std::string_view(tagStart, static_cast<std::size_t>(p - tagStart)),
          name.whole, nameIndex, marks, empty, bindingsVersion};
    }
    return true;
  }

  // At "</".
  bool endTag() {
    p += 2;
    QualifiedName name;
    if (!qualifiedName(name) || tags.empty() || name.whole != tags.back().name)
      return false;
    skipSpace();
    if (!literal(">")) return false;
    open.pop_back();
    if (bindings.size() != tags.back().bindingsBefore) {
      bindings.resize(tags.back().bindingsBefore);
      ++bindingsVersion;
    }
    tags.pop_back();
    return true;
  }

  // Character data up to the next '<'.
  bool text() {
    const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
    if (found == nullptr) return false;
    const char* lt = static_cast<const char*>(found);
    if (lt == p) return true;
    if (static_cast<std::size_t>(lt - p) > kMaxPlainText) return false;
    for (const char* c = p; c < lt; ++c) {
      if (!hasClass(*c, kPlainText)) return false;
      if (*c == '>' && c - p >= 2 && c[-1] == ']' && c[-2] == ']') return false;
    }
    tree.appendText(open.back().index, p, static_cast<std::size_t>(lt - p));
    p = lt;
    return true;
  }

  bool document() {
    if (end - p >= 6 && std::string_view(p, 5) == "<?xml" && isXmlSpace(p[5]) &&
        !declaration())
      return false;
    skipSpace();
    if (end - p < 2 || *p != '<' || !isNameStart(p[1]) || !startTag())
      return false;
    while (!tags.empty()) {
      if (!text()) return false;
      if (end - p < 2) return false;
      if (p[1] == '/') {
        if (!endTag()) return false;
      } else if (!isNameStart(p[1]) || !startTag()) {
        return false;
      }
    }
    skipSpace();
    return p == end;
  }
};

std::optional<MessageTree> MessageTree::parsePlain(std::string_view data) {
  MessageTree tree;
  tree.nodes_.reserve(data.size() / 32);
  tree.source_ = data.data();
  Scanner scanner{data.data(), data.data() + data.size(), tree, {}, {}, {},
                  {}, {}, 0};
  if (data.empty() || !scanner.document()) return std::nullopt;
  return tree;
}

}  // namespace soap
