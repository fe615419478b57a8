/*
 * Turns a call into SOAP 1.1 request text and reads the reply back into the caller's arguments.
 * planCall comes first and pairs parameters with arguments; buildRequest and decodeResponse both
 * work from that plan. The plan keeps pointers to the operation and the arguments, so these must
 * outlive it. Requests are appended piece by piece to one string, while replies are parsed into a
 * tree, matched by element name, converted and stored at the very end. Bad input and malformed
 * replies throw SoapError, but a SOAP fault is returned inside the Reply.
 */
#include "soap/envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "soap/message_tree.h"
#include "soap/wire_number.h"
#include "soap/xml_util.h"

namespace soap {
namespace {

// The case numbers are the order of Argument's alternatives: text, double, integer, vector.
// wireKind and ResponseReader::convert count on the same order, so a change to the variant has to
// reach all three.
const char* kindName(const Argument& a) {
  switch (a.index()) {
    case 0: return "a text";
    case 1: return "a double";
    case 2: return "an integer";
    default: return "a real vector";
  }
}

// Positions count from 0 in the code and from 1 in messages: i = 0 reads "argument 1". A parameter
// taken out of the plan as the return part is not counted.
std::string paramLabel(const CallPlan& plan, std::size_t i) {
  return "argument " + std::to_string(i + 1) + " ('" + plan.params[i]->name +
         "')";
}

// The kind an argument travels as: the parameter's, or, where the
// description's type is not understood, the argument's own.
ValueKind wireKind(const Parameter& p, const Argument& a) {
  if (p.type.kind != ValueKind::kUnknown) return p.type.kind;
  switch (a.index()) {
    case 0: return ValueKind::kText;
    case 1: return ValueKind::kDouble;
    case 2: return ValueKind::kInt;
    default: return ValueKind::kDoubleArray;
  }
}

// Writes one request. The helpers append to out_ in document order, and build moves that string
// out at the end, so a writer serves for a single build. It refers to the plan and its operation
// without owning them.
class RequestWriter {
 public:
  RequestWriter(const CallPlan& plan) : plan_(plan), op_(*plan.op) {}

  std::string build() {
    // One allocation for the whole request: per value at most 24
    // characters of number plus its tags ("ns1:" prefixes included).
    std::size_t estimate = 1024;
    // For an array item with no name of its own the tag counts as 4 characters, "item". That gives
    // 24 + 2 x 4 + 13 = 45 per value, where 13 is the five characters of "<>" and "</>" plus two
    // "ns1:" prefixes. The sum is a reservation, not a limit: a text with many escapes merely
    // makes the string grow.
    for (std::size_t i = 0; i < plan_.args.size(); ++i) {
      const Parameter& p = *plan_.params[i];
      const Argument* a = plan_.args[i];
      estimate += 2 * p.name.size() + 128;
      if (auto* v = std::get_if<std::vector<double>>(a)) {
        const std::size_t tag = p.type.repeated ? p.name.size()
                                : p.type.itemName.empty() ? 4
                                                          : p.type.itemName.size();
        estimate += v->size() * (24 + 2 * tag + 13);
      } else if (auto* s = std::get_if<std::string>(a)) {
        estimate += s->size() + s->size() / 8;
      }
    }
    out_.reserve(estimate);
    out_ +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"";
    out_ += kSoapEnvNs;
    out_ += '"';
    // writeParam and writeArray use these prefixes under the same op_.encoded test; without the
    // declarations their attributes would have unbound prefixes.
    if (op_.encoded) {
      out_ += " xmlns:SOAP-ENC=\"";
      out_ += kSoapEncNs;
      out_ += "\" xmlns:xsd=\"";
      out_ += kXsdNs;
      out_ += "\" xmlns:xsi=\"";
      out_ += kXsiNs;
      out_ += '"';
    }
    out_ += "><SOAP-ENV:Body>";
    openWrapper();
    // Output parameters are skipped but keep their index, so params and args stay paired and error
    // messages name the right position.
    for (std::size_t i = 0; i < plan_.args.size(); ++i)
      if (plan_.params[i]->in) writeParam(i);
    closeWrapper();
    out_ += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return std::move(out_);
  }

 private:
  // Binds ns1 to the operation's namespace for the whole body. openTag, closeTag and closeWrapper
  // rely on that binding; an operation element without a namespace gets no prefix.
  void openWrapper() {
    const QName& w = op_.requestElement;
    out_ += '<';
    if (!w.ns.empty()) out_ += "ns1:";
    out_ += w.local;
    if (!w.ns.empty()) {
      out_ += " xmlns:ns1=\"";
      appendEscapedAttribute(out_, w.ns);
      out_ += '"';
    }
    if (op_.encoded) {
      out_ += " SOAP-ENV:encodingStyle=\"";
      out_ += kSoapEncNs;
      out_ += '"';
    }
    out_ += '>';
  }

  void closeWrapper() {
    out_ += "</";
    if (!op_.requestElement.ns.empty()) out_ += "ns1:";
    out_ += op_.requestElement.local;
    out_ += '>';
  }

  // Element names: "ns1:" when the element is in the wrapper's namespace,
  // a local declaration for any other namespace.
  // An unqualified element inside one that declared a default namespace
  // undeclares it.
  void openTag(const std::string& name, const std::string& ns) {
    // The tag is left without its '>' so that callers can still add attributes. With the wrapper
    // in namespace A, a parameter "x" gives <ns1:x for A, <x xmlns="B" for B and plain <x for
    // none.
    out_ += '<';
    if (!ns.empty() && ns == op_.requestElement.ns) out_ += "ns1:";
    out_ += name;
    if (!ns.empty() && ns != op_.requestElement.ns) {
      out_ += " xmlns=\"";
      appendEscapedAttribute(out_, ns);
      out_ += '"';
    } else if (ns.empty() && insideDefaultNs_) {
      out_ += " xmlns=\"\"";
    }
  }
  // Needs the same name and namespace as the matching openTag, since the prefix is decided by the
  // same test.
  void closeTag(const std::string& name, const std::string& ns) {
    out_ += "</";
    if (!ns.empty() && ns == op_.requestElement.ns) out_ += "ns1:";
    out_ += name;
    out_ += '>';
  }

  void writeParam(std::size_t i) {
    const Parameter& p = *plan_.params[i];
    const Argument& a = *plan_.args[i];
    const ValueKind kind = wireKind(p, a);
    // Arrays leave here because they choose their own tags and type attributes; what follows
    // handles single values.
    if (kind == ValueKind::kDoubleArray) {
      writeArray(i, p, a);
      return;
    }
    openTag(p.name, p.ns);
    if (op_.encoded) {
      out_ += kind == ValueKind::kText     ? " xsi:type=\"xsd:string\""
              : kind == ValueKind::kDouble ? " xsi:type=\"xsd:double\""
                                           : " xsi:type=\"xsd:int\"";
    }
    out_ += '>';
    writeScalar(i, kind, a);
    closeTag(p.name, p.ns);
  }

  // XML 1.0 has no form, not even a character reference, for the control
  // characters other than tab, line feed and carriage return: a text that
  // holds one cannot be sent.
  void refuseControlCharacters(std::size_t i, const std::string& text) const {
    // The cast to unsigned char matters: UTF-8 bytes from 0x80 up would be negative in a signed
    // char and be refused as below 0x20. For "a" followed by byte 1 the message says 0x01 at byte
    // 2.
    for (std::size_t k = 0; k < text.size(); ++k) {
      const auto c = static_cast<unsigned char>(text[k]);
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", c);
      throw SoapError(paramLabel(plan_, i) + " holds the control character " +
                      code + " at byte " + std::to_string(k + 1) +
                      ", which an XML 1.0 message cannot carry");
    }
  }

  // Converts between kinds where the value allows it. A text parameter also takes a number, a
  // numeric one also takes a text that parses as a number, and a vector is refused by both.
  void writeScalar(std::size_t i, ValueKind kind, const Argument& a) {
    if (kind == ValueKind::kText) {
      if (auto* s = std::get_if<std::string>(&a)) {
        refuseControlCharacters(i, *s);
        appendEscaped(out_, *s);
      } else if (auto* d = std::get_if<double>(&a)) appendWireDouble(out_, *d);
      else if (auto* n = std::get_if<std::int32_t>(&a)) appendWireInt(out_, *n);
      else mismatch(i, a, "a text");
      return;
    }
    // Numbers pass through a double whatever their source; a 32-bit integer fits in one exactly.
    double value = 0;
    if (auto* d = std::get_if<double>(&a)) {
      value = *d;
    } else if (auto* n = std::get_if<std::int32_t>(&a)) {
      value = *n;
    } else if (auto* s = std::get_if<std::string>(&a)) {
      auto parsed = parseWireDouble(*s);
      if (!parsed)
        throw SoapError(paramLabel(plan_, i) + " is the text \"" + *s +
                        "\", which is not a number");
      value = *parsed;
    } else {
      mismatch(i, a, "a single number");
    }
    if (kind == ValueKind::kDouble) {
      appendWireDouble(out_, value);
      return;
    }
    // These tests come before the cast because converting an out-of-range or non-finite double to
    // an integer is undefined. 3.0 is sent as an integer, while 3.5 and 2147483648 are refused.
    if (!std::isfinite(value) || std::trunc(value) != value ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
      throw SoapError(paramLabel(plan_, i) +
                      " is not a whole number within the 32-bit range, as "
                      "its parameter requires");
    appendWireInt(out_, static_cast<std::int64_t>(value));
  }

  // Must not return: writeScalar would go on to write the initial 0, and writeArray would use a
  // null pointer.
  [[noreturn]] void mismatch(std::size_t i, const Argument& a,
                             const char* wanted) {
    throw SoapError(paramLabel(plan_, i) + " is " + kindName(a) +
                    " but its parameter takes " + wanted);
  }

  void writeArray(std::size_t i, const Parameter& p, const Argument& a) {
    const auto* v = std::get_if<std::vector<double>>(&a);
    if (!v) mismatch(i, a, "a real vector");
    // A repeated parameter has no enclosing element: three values give three elements with the
    // parameter's name, and an empty vector writes nothing.
    if (p.type.repeated) {
      const std::string open = captured([&] {
        openTag(p.name, p.ns);
        out_ += '>';
      });
      const std::string close = captured([&] { closeTag(p.name, p.ns); });
      writeItems(*v, open, close);
      return;
    }
    openTag(p.name, p.ns);
    // The encoded form states its length in advance, so two values announce xsd:double[2] and are
    // followed by two unqualified item elements.
    if (op_.encoded) {
      out_ += " xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:double[";
      appendWireInt(out_, static_cast<std::int64_t>(v->size()));
      out_ += "]\">";
      writeItems(*v, "<item>", "</item>");
    } else {
      out_ += '>';
      const std::string item = p.type.itemName.empty() ? "item" : p.type.itemName;
      // Set after the array's own tag is open and cleared once the item tags are known. If the
      // array declared a default namespace, an unqualified item would otherwise inherit it; left
      // set, the flag would put xmlns="" on later unqualified parameters.
      insideDefaultNs_ = !p.ns.empty() && p.ns != op_.requestElement.ns;
      const std::string open = captured([&] {
        openTag(item, p.type.itemNs);
        out_ += '>';
      });
      const std::string close = captured([&] { closeTag(item, p.type.itemNs); });
      insideDefaultNs_ = false;
      writeItems(*v, open, close);
    }
    closeTag(p.name, p.ns);
  }

  // What `write` appends to the request, as a string of its own.
  template <typename Write>
  std::string captured(Write&& write) {
    // Swapping puts the unfinished request aside, so that write() starts on an empty string, and
    // later brings it back with its reserved buffer and no copying.
    std::string request;
    request.swap(out_);
    write();
    std::string piece;
    piece.swap(out_);
    out_.swap(request);
    return piece;
  }

  // Every element of an array between the same two tags: the tags are
  // worked out once, not per element.
  void writeItems(const std::vector<double>& values, std::string_view open,
                  std::string_view close) {
    // Written through a pointer, a batch at a time, into room made for the
    // longest form of the batch's elements and then cut back to what was
    // written (so the room stays within the estimate build() reserved).
    constexpr std::size_t kBatch = 1024;
    // An upper bound for one element, on which the unchecked pointer writes below depend. It has
    // to cover both tags and the longest number writeWireDouble can produce.
    const std::size_t most = open.size() + kMaxWireDoubleChars + close.size();
    for (std::size_t first = 0; first < values.size(); first += kBatch) {
      // The last batch may be shorter: 2500 values go out as 1024, 1024 and 452.
      const std::size_t last = std::min(values.size(), first + kBatch);
      const std::size_t start = out_.size();
      out_.resize(start + (last - first) * most);
      // Taken anew for each batch, after the resize, because a resize may move the buffer.
      char* w = out_.data() + start;
      for (std::size_t i = first; i < last; ++i) {
        w = std::copy(open.begin(), open.end(), w);
        w = writeWireDouble(w, values[i]);
        w = std::copy(close.begin(), close.end(), w);
      }
      // w stands one past the last character written, so this drops the unused room before the
      // next batch appends.
      out_.resize(static_cast<std::size_t>(w - out_.data()));
    }
  }

  const CallPlan& plan_;
  const Operation& op_;
  std::string out_;
  // True while the item tags of an array with its own default namespace are being worked out; read
  // by openTag.
  bool insideDefaultNs_ = false;
};

// ---------------------------------------------------------------------------
// Response side.

using Index = MessageTree::Index;
constexpr Index kNone = MessageTree::kNone;

// Reads values out of a parsed reply. It keeps a reference to the tree, and the id index holds
// views of text rather than copies, so the tree must outlive the reader.
class ResponseReader {
 public:
  explicit ResponseReader(const MessageTree& tree) : t_(tree) {}

  // Follows href="#id" (multi-reference values) to the element it names.
  Index deref(Index n) {
    // An element without href comes back unchanged. The last of the eight rounds can only confirm
    // the end of a chain, so seven references in a row are followed and an eighth is reported as a
    // loop.
    for (int hops = 0; hops < 8; ++hops) {
      if (!t_.hasHref(n)) return n;
      std::string_view href = t_.href(n);
      if (href.empty() || href[0] != '#')
        throw SoapError("the response refers to '" + std::string(href) +
                        "', which is not a reference inside the message");
      // The index is built at the first reference, so a reply without references does not pay for
      // the pass.
      if (!idsBuilt_) buildIds();
      auto it = ids_.find(href.substr(1));
      if (it == ids_.end())
        throw SoapError("the response refers to id '" +
                        std::string(href.substr(1)) +
                        "', which it does not hold");
      n = it->second;
    }
    throw SoapError("the response's references form a loop");
  }

  std::string textOf(Index n) {
    n = deref(n);
    if (t_.firstChild(n) == kNone) return std::string(t_.text(n));
    // An array where a text is expected: its items separated by blanks.
    std::string out;
    // Items "a", "b" and "c" give "a b c"; an item may itself be a reference, hence the deref.
    for (Index c = t_.firstChild(n); c != kNone; c = t_.next(c)) {
      if (!out.empty()) out += ' ';
      out += t_.allText(deref(c));
    }
    return out;
  }

  // Converts one accessor to the argument's kind; false when it is nil.
  bool convert(Index n, const std::vector<Index>& repeats, const Parameter& p,
               const Argument& target, Argument* out) {
    // The values are spread over sibling elements here, so the whole list of repeats is read in
    // message order. In the other cases below n alone counts.
    if (p.type.repeated &&
        std::holds_alternative<std::vector<double>>(target)) {
      std::vector<double> values;
      values.reserve(repeats.size());
      for (std::size_t k = 0; k < repeats.size(); ++k)
        values.push_back(number(deref(repeats[k]), p, k));
      *out = std::move(values);
      return true;
    }
    n = deref(n);
    // Tested after deref, since the nil mark may stand on the element referred to. The false tells
    // decodeResponse to leave the argument as it is.
    if (t_.isNil(n)) return false;
    // The kind the argument holds before the call decides the conversion, not the type in the
    // description. A caller therefore has to preset an output to the kind it wants back.
    switch (target.index()) {
      case 0:
        *out = textOf(n);
        return true;
      case 1:
        *out = number(n, p, std::nullopt);
        return true;
      case 2: {
        if (t_.firstChild(n) != kNone) notScalar(p);
        auto v = parseWireInt32(t_.text(n));
        if (!v)
          throw SoapError("the value of '" + p.name + "' in the response, '" +
                          std::string(trimXmlSpace(t_.text(n)).substr(0, 40)) +
                          "', is not a 32-bit integer");
        *out = *v;
        return true;
      }
      default: {
        std::vector<double> values;
        if (t_.isSparse(n)) sparse(p);
        if (t_.firstChild(n) != kNone) {
          // Counted first so that a long array needs one allocation.
          std::size_t count = 0;
          for (Index c = t_.firstChild(n); c != kNone; c = t_.next(c)) ++count;
          values.reserve(count);
          std::size_t k = 0;
          for (Index c = t_.firstChild(n); c != kNone; c = t_.next(c), ++k) {
            // Asked of the item as it stands in the array, before a reference is followed to
            // another element.
            if (t_.isSparse(c)) sparse(p);
            const Index item = deref(c);
            // Refused rather than skipped, because leaving one out would move the later values
            // down an index. Items are counted from 0 in these messages.
            if (t_.isNil(item))
              throw SoapError("item " + std::to_string(k) + " of '" + p.name +
                              "' in the response is nil, not a number");
            values.push_back(number(item, p, k));
          }
        } else {
          // A scalar or a whitespace-separated list of numbers.
          std::string_view text = t_.text(n);
          // The text "1 2 3" gives three values, a single number gives one, and blank or empty
          // text gives an empty vector.
          std::size_t pos = 0, k = 0;
          while (true) {
            while (pos < text.size() && std::strchr(" \t\r\n", text[pos]))
              ++pos;
            if (pos >= text.size()) break;
            std::size_t end = pos;
            while (end < text.size() && !std::strchr(" \t\r\n", text[end]))
              ++end;
            auto v = parseWireDouble(text.substr(pos, end - pos));
            if (!v) badNumber(p, k, text.substr(pos, end - pos));
            values.push_back(*v);
            pos = end;
            ++k;
          }
        }
        *out = std::move(values);
        return true;
      }
    }
  }

 private:
  // Values placed by offset or position would land at the wrong index if
  // read in order; such arrays are refused rather than misread.
  [[noreturn]] void sparse(const Parameter& p) {
    throw SoapError("the response sends '" + p.name +
                    "' as a partial or sparse array (SOAP-ENC:offset or "
                    "SOAP-ENC:position), which is not supported");
  }
  [[noreturn]] void notScalar(const Parameter& p) {
    throw SoapError("the response holds an array for '" + p.name +
                    "', where a single number is expected");
  }
  // Without k the message speaks of the value as a whole. The text is cut to 40 characters to keep
  // the message short.
  [[noreturn]] void badNumber(const Parameter& p, std::optional<std::size_t> k,
                              std::string_view text) {
    std::string where = k ? "item " + std::to_string(*k) + " of '" + p.name + "'"
                          : "the value of '" + p.name + "'";
    std::string shown(trimXmlSpace(text).substr(0, 40));
    throw SoapError(where + " in the response, '" + shown +
                    "', is not a number");
  }

  // Expects a node already passed through deref. An element with children is an array and is
  // refused where one number belongs.
  double number(Index n, const Parameter& p, std::optional<std::size_t> k) {
    if (t_.firstChild(n) != kNone) notScalar(p);
    std::string_view text = t_.text(n);
    auto v = parseWireDouble(text);
    if (!v) badNumber(p, k, text);
    return *v;
  }

  // One pass over the message collecting every element with an id.
  void buildIds() {
    // emplace keeps the first element when an id occurs twice. The flag is set even if no id is
    // found, so the pass is not repeated.
    idsBuilt_ = true;
    for (Index i = 0; i < static_cast<Index>(t_.size()); ++i)
      if (t_.hasId(i)) ids_.emplace(t_.id(i), i);
  }

  const MessageTree& t_;
  bool idsBuilt_ = false;
  std::unordered_map<std::string_view, Index> ids_;
};

// Returns the first match in document order, or null when there is none.
const xmlNode* childByLocalName(const xmlNode* parent, const char* name) {
  for (auto* c = firstElement(parent); c; c = nextElement(c))
    if (std::strcmp(localName(c), name) == 0) return c;
  return nullptr;
}

// The fault's parts are unqualified; their namespace is not checked so that
// servers that qualify them are understood too. Faults are small: they are
// read from a full document tree, which keeps the detail's markup.
Fault readFault(std::string_view xml) {
  XmlDocPtr doc = parseUntrustedXml(xml, "the response");
  const xmlNode* env = xmlDocGetRootElement(doc.get());
  const xmlNode* fault = nullptr;
  // The last Body wins, as in decodeResponse, so both look at the same element.
  for (auto* c = firstElement(env); c; c = nextElement(c))
    if (isElement(c, kSoapEnvNs, "Body")) fault = firstElement(c);
  Fault f;
  if (!fault) return f;
  if (auto* c = childByLocalName(fault, "faultcode"))
    f.code = std::string(trimXmlSpace(textContent(c)));
  if (auto* c = childByLocalName(fault, "faultstring")) f.string = textContent(c);
  if (auto* c = childByLocalName(fault, "faultactor"))
    f.actor = std::string(trimXmlSpace(textContent(c)));
  // Detail with child elements is kept as markup, otherwise as plain text. Code and actor are
  // trimmed, while the fault string is kept as read.
  if (auto* c = childByLocalName(fault, "detail"))
    f.detail = firstElement(c) ? innerXml(c) : textContent(c);
  return f;
}

}  // namespace

// Pairs parameters with arguments by position and decides which part, if any, is the return value.
// It refuses a wrong argument count, so later code can use one index for both lists.
CallPlan planCall(const Operation& op, const std::vector<Argument*>& args) {
  if (!op.problem.empty())
    throw SoapError("the operation \"" + op.name +
                    "\" cannot be called: " + op.problem);
  CallPlan plan;
  plan.op = &op;
  plan.args = args;
  const std::size_t n = op.params.size();
  std::optional<std::size_t> skip;
  // One argument fewer than parameters means the candidate is the return value. With five
  // parameters, four arguments turn the candidate into the result, while five treat it as an
  // ordinary parameter.
  if (op.returnCandidate && args.size() + 1 == n) skip = op.returnCandidate;
  if (args.size() != n && !skip) {
    // Where the return part is told by the count alone, the usual count is
    // the one without it.
    const std::size_t expected = op.returnCandidate ? n - 1 : n;
    throw SoapError("the operation \"" + op.name + "\" takes " +
                    std::to_string(expected) + " arguments but the call passes " +
                    std::to_string(args.size()));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (skip && *skip == i)
      plan.result = &op.params[i];
    else
      plan.params.push_back(&op.params[i]);
  }
  // An explicitly described result takes precedence over a candidate picked above.
  if (op.result) plan.result = &*op.result;
  return plan;
}

std::string buildRequest(const CallPlan& plan) {
  return RequestWriter(plan).build();
}

// Checks the envelope, returns early on a fault, finds the response wrapper, then matches,
// converts and stores. On a fault no argument is touched.
Reply decodeResponse(const CallPlan& plan, std::string_view xml) {
  const MessageTree t = MessageTree::parse(xml, "the response");
  const Index env = t.root();
  if (!t.is(env, kSoapEnvNs, "Envelope"))
    throw SoapError("the response is not a SOAP 1.1 envelope (its root "
                    "element is <" + std::string(t.local(env)) +
                    "> in namespace '" + std::string(t.ns(env)) + "')");
  Index body = kNone;
  for (Index c = t.firstChild(env); c != kNone; c = t.next(c))
    if (t.is(c, kSoapEnvNs, "Body")) body = c;
  if (body == kNone) throw SoapError("the response envelope has no Body");
  const Index first = t.firstChild(body);
  if (first == kNone) throw SoapError("the response Body is empty");

  Reply reply;
  if (t.is(first, kSoapEnvNs, "Fault")) {
    reply.isFault = true;
    reply.fault = readFault(xml);
    return reply;
  }

  const Operation& op = *plan.op;
  // The response wrapper: the expected element, else the first child that
  // is not a multi-reference value.
  Index wrapper = kNone;
  // The expected name is searched through the whole Body before the fallback below, so it wins
  // even when another element comes first.
  for (Index c = first; c != kNone; c = t.next(c))
    if (t.is(c, op.responseElement.ns, op.responseElement.local)) {
      wrapper = c;
      break;
    }
  for (Index c = first; c != kNone && wrapper == kNone; c = t.next(c))
    if (!t.hasId(c)) wrapper = c;
  if (wrapper == kNone)
    throw SoapError("the response Body holds no <" +
                    op.responseElement.local + "> element");

  ResponseReader reader(t);
  // The wrapper may itself be a reference, so it is resolved before its children are listed.
  wrapper = reader.deref(wrapper);

  // Accessors by name; a literal array repeats its element.
  std::unordered_map<std::string_view, std::vector<Index>> byName;
  // Wanted names are entered first, so that a child outside this set can be recognised as
  // unclaimed. The keys view the names in the operation, which outlives the map.
  for (std::size_t i = 0; i < plan.params.size(); ++i)
    if (plan.params[i]->out) byName.emplace(plan.params[i]->name, std::vector<Index>{});
  if (plan.result) byName.emplace(plan.result->name, std::vector<Index>{});
  Index unclaimed = kNone;
  // Children are matched by local name alone, whatever their namespace. Repeats are collected in
  // order, and of the unclaimed ones the first is kept.
  for (Index c = t.firstChild(wrapper); c != kNone; c = t.next(c)) {
    auto it = byName.find(t.local(c));
    if (it != byName.end())
      it->second.push_back(c);
    else if (unclaimed == kNone)
      unclaimed = c;
  }

  // Convert everything first, then store, so that a failure leaves every
  // argument as it was.
  std::vector<std::pair<Argument*, Argument>> updates;
  for (std::size_t i = 0; i < plan.params.size(); ++i) {
    const Parameter& p = *plan.params[i];
    if (!p.out) continue;
    auto& found = byName[p.name];
    // An output that the reply does not send keeps its earlier value.
    if (found.empty()) continue;
    Argument value;
    if (reader.convert(found.front(), found, p, *plan.args[i], &value))
      updates.emplace_back(plan.args[i], std::move(value));
  }
  if (plan.result) {
    auto& found = byName[plan.result->name];
    // The return element may carry another name than described, so the first unclaimed child
    // stands in for it. A nil one leaves the result unset.
    const Index r = found.empty() ? unclaimed : found.front();
    if (r != kNone && !t.isNil(reader.deref(r))) reply.result = reader.textOf(r);
  } else if (unclaimed != kNone && !op.result && !op.returnCandidate) {
    // An operation whose description names no return part may still send
    // one; it is handed back as text.
    if (!t.isNil(reader.deref(unclaimed))) reply.result = reader.textOf(unclaimed);
  }
  // From here on values are only moved. If one Argument serves two output parameters, the later
  // parameter's value remains.
  for (auto& [arg, value] : updates) *arg = std::move(value);
  return reply;
}

}  // namespace soap
