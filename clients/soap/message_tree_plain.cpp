// The plain-form scanner of MessageTree (see MessageTree::parsePlain).
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "soap/message_tree.h"
#include "soap/message_tree_marks.h"
#include "soap/xml_util.h"

namespace soap {

// ---------------------------------------------------------------------------
// The plain-form scanner. It accepts a strict subset of XML in which no
// byte needs translating (no references, no line-end or attribute-value
// normalisation, ASCII only), so that names, namespace URIs and text are
// the document's own bytes, and it declines everything else, malformed
// documents included, for parseGeneral to read or refuse.

namespace {

// A name, value or text run over its limit makes the scanner decline the document instead of
// cutting it. The name limit counts prefix, colon and local part together, the text limit one run
// between two tags.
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

// Bytes not set here keep class 0 and make the document decline wherever they turn up in a name,
// value or text: carriage return, the other control bytes, 0x7F and everything above it. Tab and
// line feed count as text but not as value bytes, because XML turns them into spaces inside an
// attribute value.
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

// The cast matters where char is signed: a byte such as 0xC3 would otherwise be a negative index.
bool hasClass(char c, unsigned char cls) {
  return (kByteClass[static_cast<unsigned char>(c)] & cls) != 0;
}
bool isNameStart(char c) { return hasClass(c, kNameStart); }

bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// One forward pass with p as the cursor. A false result from a reading step normally declines the
// whole document, so p may then be left anywhere; the exceptions are literal, repeatTag and the
// optional parts of the declaration. Names, values and URIs are views into the document and hold
// only while its bytes do. open and tags grow and shrink together, one entry for each element
// still open. parsePlain fills the members by position, so their order is part of the contract.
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
    // Size of bindings before this element's own declarations; endTag cuts the list back to it.
    std::size_t bindingsBefore;
  };

  const char* p;
  const char* end;
  MessageTree& tree;
  std::vector<OpenElement> open;
  std::vector<OpenTag> tags;
  std::vector<Binding> bindings;
  // Scratch list of the start tag being read, cleared for each one so its storage is reused.
  std::vector<Attribute> attributes;

  void skipSpace() {
    while (p < end && isXmlSpace(*p)) ++p;
  }

  // Moves p only on a full match, and compares lengths first so that nothing past end is read.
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

  // Takes one colon at most. For "a:b:c" it stops at the second colon, which the callers then
  // refuse because it is neither a blank, '=', '/' nor '>'.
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
      // The other kind of quote and '>' are plain here; '<', '&', tabs and line ends are not.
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
    // Reads one name="value" pair, which needs a blank before it. It may fail with p already
    // moved, so callers that treat the pair as optional go back to mark.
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
        // Compares without regard to case: "utf-8" becomes "UTF-8", the digit and hyphen being
        // left alone.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != "UTF-8"[i]) return false;
      }
      mark = p;
    } else {
      // Either the encoding is absent or it is malformed. After going back, a malformed one is
      // still declined, since neither standalone nor "?>" matches at that place.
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

  // Searches from the newest binding, so an inner declaration hides an outer one. xmlns='' is
  // stored as an empty URI and so takes unprefixed elements out of the outer default namespace. An
  // unbound prefix gives nullopt, but a missing default namespace gives the empty one.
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
  // A count of bindings would not do. In <a xmlns:p='urn:1'>…</a><b xmlns:p='urn:2'> both scopes
  // hold one binding, yet p:x means different elements; the version has moved from 1 to 3 by then.
  std::size_t bindingsVersion = 0;  // changes whenever the bindings do

  // Expects p at '<'. The remembered bytes run through the closing '>', so a match is a complete
  // tag and not the start of a longer name. On false p has not moved and startTag reads the tag in
  // full, meeting the same depth and node limits there.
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
    // openElement leaves the new element on top of open; an empty one is closed at once and gets
    // no entry in tags.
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
      // Something follows without a blank, as in <a x='1'y='2'/>.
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
    // All declarations are bound before any prefix is resolved, because one may come after its
    // use: <p:r p:a='1' xmlns:p='urn:1'>.
    for (const Attribute& a : attributes) {
      if (!declares) break;
      const bool declaresDefault = a.name.prefix.empty() && a.name.local == "xmlns";
      if (!declaresDefault && a.name.prefix != "xmlns") continue;
      if (a.value == kXmlNs || a.value == kXmlnsNs) return false;
      if (!declaresDefault &&
          (a.value.empty() || a.name.local == "xml" || a.name.local == "xmlns"))
        return false;
      // The default namespace is stored under the empty prefix, which is what resolve is given for
      // an unprefixed element.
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
        // An unprefixed attribute has no namespace, even where a default namespace is in force, so
        // resolve is not asked.
        if (a.name.local != "xmlns") markAttribute(marks, "", a.name.local, a.value);
        continue;
      }
      if (a.name.prefix == "xmlns") continue;
      if (a.name.prefix == "xml") return false;
      const std::optional<std::string_view> attrNs = resolve(a.name.prefix);
      if (!attrNs) return false;
      // Two prefixes for one namespace still make one attribute twice.
      for (std::size_t k = 0; k < i; ++k) {
        // With a and b both bound to urn:a, a:x and b:x differ as written but are the same
        // attribute. The earlier comparison of whole names cannot see that.
        const Attribute& b = attributes[k];
        if (!b.name.prefix.empty() && b.name.prefix != "xmlns" &&
            b.name.local == a.name.local && resolve(b.name.prefix) == attrNs)
          return false;
      }
      markAttribute(marks, *attrNs, a.name.local, a.value);
    }

    // The new element is not yet on open, so the element at level 256 passes with 255 open and the
    // next level is declined.
    if (open.size() >= kMaxDepth ||
        tree.nodes_.size() >=
            static_cast<std::size_t>(std::numeric_limits<Index>::max()))
      return false;
    const std::uint32_t nameIndex = tree.internName(*ns, name.local);
    tree.openElement(nameIndex, marks, open);
    if (bindings.size() != bindingsBefore) ++bindingsVersion;
    if (empty) {
      open.pop_back();
      // The declarations of an empty element end with it. The version moves a second time, so
      // nothing remembered outside matches inside or the reverse.
      if (bindings.size() != bindingsBefore) {
        bindings.resize(bindingsBefore);
        ++bindingsVersion;
      }
    } else {
      tags.push_back({name.whole, bindingsBefore});
    }
    // A tag with declarations is not remembered, since repeatTag adds no bindings. For the others
    // the version has not changed during the tag, so the stored one is that under which its
    // prefixes were resolved.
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
    // Start and end tag must agree as written, prefix included, so comparing bytes is enough.
    if (!qualifiedName(name) || tags.empty() || name.whole != tags.back().name)
      return false;
    skipSpace();
    if (!literal(">")) return false;
    open.pop_back();
    // The version stays put when nothing was declared, which lets the next <item> of an array
    // still match lastTag after </item>.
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
    // No further '<' means the open element is never closed.
    if (found == nullptr) return false;
    const char* lt = static_cast<const char*>(found);
    if (lt == p) return true;
    if (static_cast<std::size_t>(lt - p) > kMaxPlainText) return false;
    for (const char* c = p; c < lt; ++c) {
      if (!hasClass(*c, kPlainText)) return false;
      // XML forbids "]]>" in character data. The distance check keeps the look back inside this
      // run.
      if (*c == '>' && c - p >= 2 && c[-1] == ']' && c[-2] == ']') return false;
    }
    // An element with children gets its text in several calls, one for each run between tags.
    tree.appendText(open.back().index, p, static_cast<std::size_t>(lt - p));
    p = lt;
    return true;
  }

  bool document() {
    // The declaration counts only at the very first byte. After a leading blank, "<?xml" fails the
    // name test below and the document is declined.
    if (end - p >= 6 && std::string_view(p, 5) == "<?xml" && isXmlSpace(p[5]) &&
        !declaration())
      return false;
    skipSpace();
    if (end - p < 2 || *p != '<' || !isNameStart(p[1]) || !startTag())
      return false;
    // An empty root such as <r/> leaves tags empty, so the loop does not run.
    while (!tags.empty()) {
      if (!text()) return false;
      if (end - p < 2) return false;
      if (p[1] == '/') {
        if (!endTag()) return false;
      } else if (!isNameStart(p[1]) || !startTag()) {
        return false;
      }
    }
    // Only white space may follow the root; a comment or a second root leaves p short of end.
    skipSpace();
    return p == end;
  }
};

std::optional<MessageTree> MessageTree::parsePlain(std::string_view data) {
  MessageTree tree;
  // A starting guess of one node for 32 bytes: 3200 bytes reserve room for 100.
  tree.nodes_.reserve(data.size() / 32);
  tree.source_ = data.data();
  Scanner scanner{data.data(), data.data() + data.size(), tree, {}, {}, {},
                  {}, {}, 0};
  // On a decline the partly built tree is dropped with this call.
  if (data.empty() || !scanner.document()) return std::nullopt;
  return tree;
}

}  // namespace soap
