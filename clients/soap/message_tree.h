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
#include <string>
#include <string_view>
#include <vector>

namespace soap {

class MessageTree {
 public:
  using Index = std::int32_t;
  static constexpr Index kNone = -1;

  // Parses `data` with the same safety rules as parseUntrustedXml (no
  // network, no entity substitution, no DOCTYPE, bounded depth). `what`
  // names the document in error texts. Throws SoapError.
  static MessageTree parse(std::string_view data, const std::string& what);

  MessageTree(MessageTree&&) noexcept;
  MessageTree& operator=(MessageTree&&) noexcept;
  ~MessageTree();

  Index root() const { return nodes_.empty() ? kNone : 0; }
  Index firstChild(Index n) const { return nodes_[n].firstChild; }
  Index next(Index n) const { return nodes_[n].next; }
  std::string_view local(Index n) const { return nodes_[n].local; }
  std::string_view ns(Index n) const { return nodes_[n].ns; }
  bool is(Index n, std::string_view ns, std::string_view local) const {
    return n != kNone && nodes_[n].ns == ns && nodes_[n].local == local;
  }
  // The character data directly inside the element (not its children's).
  std::string_view text(Index n) const {
    return std::string_view(text_).substr(nodes_[n].textBegin,
                                          nodes_[n].textLen);
  }
  // The element's own text followed by that of its descendants (not
  // interleaved in document order; meant for leaf-like values).
  std::string allText(Index n) const;
  bool hasId(Index n) const { return nodes_[n].idLen >= 0; }
  std::string_view id(Index n) const { return attr(nodes_[n].idBegin, nodes_[n].idLen); }
  bool hasHref(Index n) const { return nodes_[n].hrefLen >= 0; }
  std::string_view href(Index n) const {
    return attr(nodes_[n].hrefBegin, nodes_[n].hrefLen);
  }
  bool isNil(Index n) const { return nodes_[n].nil; }
  // True for an element carrying SOAP-ENC:offset or SOAP-ENC:position (a
  // partially transmitted or sparse array, or an item of one).
  bool isSparse(Index n) const { return nodes_[n].sparse; }
  std::size_t size() const { return nodes_.size(); }

 private:
  struct Node {
    const char* ns = "";
    const char* local = "";
    Index parent = kNone;
    Index firstChild = kNone;
    Index lastChild = kNone;
    Index next = kNone;
    std::uint32_t textBegin = 0;
    std::uint32_t textLen = 0;
    std::uint32_t idBegin = 0;
    std::int32_t idLen = -1;  // -1: no attribute
    std::uint32_t hrefBegin = 0;
    std::int32_t hrefLen = -1;
    bool nil = false;
    bool sparse = false;
  };
  struct Builder;

  MessageTree() = default;
  std::string_view attr(std::uint32_t begin, std::int32_t len) const {
    return len < 0 ? std::string_view()
                   : std::string_view(attrs_).substr(begin, len);
  }

  std::vector<Node> nodes_;
  std::string text_;
  std::string attrs_;
  void* dict_ = nullptr;  // libxml2 dictionary that owns the names
};

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_MESSAGE_TREE_H_
