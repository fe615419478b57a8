// A compact, read-only element tree of a SOAP response, built by a
// streaming parse: one small record per element and all character data in
// one buffer, so that a reply with millions of array items is read in time
// and memory linear in its size and without a node allocation per item.
// It keeps what decoding a response needs (names, namespaces, text, and
// the id, href and xsi:nil attributes, and whether an array is sparse),
// nothing else.
#ifndef OROVELA_CLIENTS_SOAP_MESSAGE_TREE_H_
#define OROVELA_CLIENTS_SOAP_MESSAGE_TREE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace soap {

class MessageTree {
 public:
  using Index = std::int32_t;
  static constexpr Index kNone = -1;

  // Parses `data` with the same safety rules as parseUntrustedXml (no
  // network, no entity substitution, no DOCTYPE, bounded depth). `what`
  // names the document in error texts. Throws SoapError.
  //
  // Documents in the plain form servers send (see parsePlain) are read by a
  // strict scanner of our own; every other document, and every document the
  // scanner is unsure of, by libxml2 (parseGeneral). Both give the same
  // tree for the documents the scanner accepts.
  // REQUIRES: `data` outlives the tree (names may refer into it).
  static MessageTree parse(std::string_view data, const std::string& what);

  // The general reader alone, on libxml2.
  static MessageTree parseGeneral(std::string_view data,
                                  const std::string& what);

  // The scanner alone: the tree of a well-formed document made only of
  // ASCII characters, with no line-end normalisation to do (no CR inside
  // the root element, no tab or line end inside attribute values), an
  // optional XML declaration of version 1.0 in UTF-8, elements and
  // attributes with ASCII names whose prefixes are all declared, and
  // character data without references, CDATA sections, comments or
  // processing instructions; nested at most as deep as parseGeneral allows.
  // Empty for anything else, including every malformed document: it never
  // refuses, it only declines.
  static std::optional<MessageTree> parsePlain(std::string_view data);

  MessageTree(MessageTree&&) noexcept;
  MessageTree& operator=(MessageTree&&) noexcept;
  ~MessageTree();

  Index root() const { return nodes_.empty() ? kNone : 0; }
  Index firstChild(Index n) const { return nodes_[n].firstChild; }
  Index next(Index n) const { return nodes_[n].next; }
  std::string_view local(Index n) const { return names_[nodes_[n].name].local; }
  std::string_view ns(Index n) const { return names_[nodes_[n].name].ns; }
  bool is(Index n, std::string_view ns, std::string_view local) const {
    return n != kNone && this->ns(n) == ns && this->local(n) == local;
  }
  // The character data directly inside the element (not its children's).
  std::string_view text(Index n) const {
    const Node& node = nodes_[n];
    if (!node.textOwned)
      return std::string_view(source_ + node.textBegin, node.textLen);
    return std::string_view(text_).substr(node.textBegin, node.textLen);
  }
  // The element's own text followed by that of its descendants (not
  // interleaved in document order; meant for leaf-like values).
  std::string allText(Index n) const;
  bool hasId(Index n) const {
    return nodes_[n].refs >= 0 && refs_[nodes_[n].refs].idLen >= 0;
  }
  std::string_view id(Index n) const {
    return nodes_[n].refs < 0 ? std::string_view()
                              : attr(refs_[nodes_[n].refs].idBegin,
                                     refs_[nodes_[n].refs].idLen);
  }
  bool hasHref(Index n) const {
    return nodes_[n].refs >= 0 && refs_[nodes_[n].refs].hrefLen >= 0;
  }
  std::string_view href(Index n) const {
    return nodes_[n].refs < 0 ? std::string_view()
                              : attr(refs_[nodes_[n].refs].hrefBegin,
                                     refs_[nodes_[n].refs].hrefLen);
  }
  bool isNil(Index n) const { return nodes_[n].nil; }
  // True for an element carrying SOAP-ENC:offset or SOAP-ENC:position (a
  // partially transmitted or sparse array, or an item of one).
  bool isSparse(Index n) const { return nodes_[n].sparse; }
  std::size_t size() const { return nodes_.size(); }

 private:
  // 28 bytes an element: a reply of 10^6 array items holds 10^6 of them.
  struct Node {
    std::uint32_t name = 0;  // index into names_
    Index firstChild = kNone;
    Index next = kNone;
    // In source_ (the document itself) unless textOwned, then in text_.
    std::uint32_t textBegin = 0;
    std::uint32_t textLen = 0;
    std::int32_t refs = -1;  // index into refs_; -1: neither id nor href
    bool textOwned = true;
    bool nil = false;
    bool sparse = false;
  };
  // The id and href attributes of an element, in attrs_; a length of -1:
  // no such attribute.
  struct Refs {
    std::uint32_t idBegin = 0;
    std::int32_t idLen = -1;
    std::uint32_t hrefBegin = 0;
    std::int32_t hrefLen = -1;
  };
  // An expanded name; every element names one of a few of them.
  struct Name {
    std::string_view ns, local;
    bool operator==(const Name&) const = default;
  };
  struct NameHash {
    std::size_t operator()(const Name& n) const {
      return std::hash<std::string_view>()(n.local) * 31 +
             std::hash<std::string_view>()(n.ns);
    }
  };
  // An element being read, with its last child so far.
  struct OpenElement {
    Index index;
    Index lastChild;
  };
  struct Builder;
  struct Scanner;

  // What an element's attributes tell, as both readers find it.
  struct Marks {
    std::string_view id, href;
    bool hasId = false, hasHref = false, nil = false, sparse = false;
  };

  MessageTree() = default;
  // The index in names_ of {ns, local}, added when new.
  std::uint32_t internName(std::string_view ns, std::string_view local);
  // Appends an element under the innermost open one and opens it.
  void openElement(std::uint32_t name, const Marks& marks,
                   std::vector<OpenElement>& open);
  // Appends character data to the innermost open element.
  void appendText(Index element, const char* data, std::size_t len);
  std::string_view attr(std::uint32_t begin, std::int32_t len) const {
    return len < 0 ? std::string_view()
                   : std::string_view(attrs_).substr(begin, len);
  }

  std::vector<Node> nodes_;
  std::vector<Name> names_;
  std::unordered_map<Name, std::uint32_t, NameHash> nameIndex_;
  std::vector<Refs> refs_;
  std::string text_;
  std::string attrs_;
  const char* source_ = nullptr;  // the document, for text not owned
  void* dict_ = nullptr;  // libxml2 dictionary that owns the names
};

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_MESSAGE_TREE_H_
