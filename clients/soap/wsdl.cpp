/*
 * Turns the text of a WSDL 1.1 description into an endpoint and a table of operations, each with
 * the elements, parameters and SOAP action of its request. parseWsdl hands the parsed root to a
 * WsdlReader, which indexes the schema and the named definitions, picks a port, and follows its
 * binding to a portType. Each binding operation is then paired with the portType operation of the
 * same name to build one Operation. A description that cannot be used as a whole throws SoapError,
 * while trouble within one operation goes into its problem text, so the others stay usable.
 */
#include "soap/wsdl.h"

#include <cstring>
#include <sstream>
#include <unordered_map>

#include "soap/http_header.h"
#include "soap/schema_types.h"
#include "soap/soap_client.h"

namespace soap {
namespace {

// Serves for one read() of one document. read() must fill targetNs_, schema_ and definitions_
// before anything is looked up, and the node pointers held here borrow from the document, which
// has to outlive the reader.
class WsdlReader {
 public:
  explicit WsdlReader(const xmlNode* root) : root_(root) {}

  ServiceDescription read();

 private:
  void indexDefinitions();
  const xmlNode* findDefinition(const char* kind, const QName& name) const;

  Operation readOperation(const xmlNode* bindingOp, const xmlNode* portTypeOp,
                          BindingStyle defaultStyle);
  // On false, readOperation stops and returns the operation with whatever was put in *problem.
  // True with no parts added is a normal result, for example for a one-way operation's output.
  bool messageParts(const xmlNode* op, const char* which, bool rpc,
                    std::vector<Parameter>* parts, QName* wrapper,
                    std::string* problem);

  // Definitions are looked up by kind and name: a description with
  // thousands of operations costs time in proportion to its size.
  using Key = std::pair<std::string, std::string>;  // kind, name
  // The standard library has no hash for a pair. The factor 31 makes the order of the two strings
  // count.
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::string>()(k.first) * 31 +
             std::hash<std::string>()(k.second);
    }
  };

  const xmlNode* root_;
  // Empty until read() sets it. It is the namespace definitions must be in, and the fallback for
  // soap:body elements that give none.
  std::string targetNs_;
  SchemaTypes schema_;
  std::unordered_map<Key, const xmlNode*, KeyHash> definitions_;
};

// The first message, portType and binding of each name.
void WsdlReader::indexDefinitions() {
  for (auto* c = firstElement(root_); c; c = nextElement(c)) {
    for (const char* kind : {"message", "portType", "binding"}) {
      // emplace leaves an existing entry alone, which is what makes the first definition win. One
      // without a name is filed under the empty name.
      if (isElement(c, kWsdlNs, kind))
        definitions_.emplace(Key{kind, attribute(c, "name").value_or("")}, c);
    }
  }
}

const xmlNode* WsdlReader::findDefinition(const char* kind,
                                          const QName& name) const {
  // The index holds local names only, all belonging to the root's target namespace, so a name from
  // another namespace must not match by its local part. A name without a namespace is let through.
  if (!name.ns.empty() && name.ns != targetNs_) return nullptr;
  auto it = definitions_.find(Key{kind, name.local});
  return it == definitions_.end() ? nullptr : it->second;
}

// Reads the parts of the input or output message of a portType operation.
// For rpc each part is a parameter; for document/literal wrapped the one
// part's element is the wrapper and its children are the parameters.
bool WsdlReader::messageParts(const xmlNode* op, const char* which,
                              bool rpc,
                              std::vector<Parameter>* parts, QName* wrapper,
                              std::string* problem) {
  const xmlNode* io = nullptr;
  // If there are several, the last one counts.
  for (auto* c = firstElement(op); c; c = nextElement(c))
    if (isElement(c, kWsdlNs, which)) io = c;
  if (!io) return true;  // a one-way operation or no output: no parts
  auto messageRef = attribute(io, "message");
  // The node goes along with the text because the meaning of a prefix depends on the namespace
  // declarations in scope there.
  auto mq = messageRef ? resolveQName(io, *messageRef) : std::nullopt;
  // A missing attribute, an unresolved prefix and an unknown message all end as null here and
  // share one problem text.
  const xmlNode* message = mq ? findDefinition("message", *mq) : nullptr;
  if (!message) {
    *problem = std::string("its ") + which + " message '" +
               messageRef.value_or("") + "' is not in the description";
    return false;
  }
  std::vector<const xmlNode*> partNodes;
  for (auto* p = firstElement(message); p; p = nextElement(p))
    if (isElement(p, kWsdlNs, "part")) partNodes.push_back(p);

  if (rpc) {
    for (auto* pn : partNodes) {
      Parameter p;
      p.name = attribute(pn, "name").value_or("");
      p.ns = "";  // rpc accessors are unqualified
      if (auto type = attribute(pn, "type")) {
        auto q = resolveQName(pn, *type);
        if (q) {
          p.type = schema_.typeOf(*q, 0);
        } else {
          // The prefix did not resolve, so the type is kept as written and the parameter still
          // counts.
          p.type.declared = *type;
        }
      } else if (auto element = attribute(pn, "element")) {
        auto q = resolveQName(pn, *element);
        // A part whose element is not declared keeps the default type; unlike in document style
        // below, this is not reported as a problem.
        const SchemaItem* decl = q ? schema_.element(*q) : nullptr;
        if (decl) p.type = schema_.typeOfElementDecl(decl->node, *decl, 0);
      }
      parts->push_back(std::move(p));
    }
    return true;
  }

  // document style: only the wrapped convention is spoken.
  if (partNodes.empty()) return true;
  // Several parts, or one part described by a type, leave this empty and are refused. A message
  // without parts has already returned true with *wrapper untouched; for an input, unwritableName
  // later reports that empty name.
  auto element = partNodes.size() == 1 ? attribute(partNodes[0], "element")
                                       : std::nullopt;
  if (!element) {
    *problem = std::string("its ") + which +
               " message is not a single element part (only document/literal "
               "wrapped is supported)";
    return false;
  }
  auto q = resolveQName(partNodes[0], *element);
  const SchemaItem* found = q ? schema_.element(*q) : nullptr;
  if (!found) {
    *problem = std::string("its ") + which + " element '" + *element +
               "' is not declared in the description's schema";
    return false;
  }
  *wrapper = *q;
  const SchemaItem& decl = *found;
  const xmlNode* complexType = nullptr;
  // sequenceOf needs the complexType together with the schema item it was found under. That is the
  // element's own item when the type is written inline, and the named type's item when the element
  // points to it with a type attribute.
  SchemaItem typeSchema = decl;
  for (auto* c = firstElement(decl.node); c; c = nextElement(c))
    if (isElement(c, kXsdNs, "complexType")) complexType = c;
  if (!complexType) {
    auto type = attribute(decl.node, "type");
    auto tq = type ? resolveQName(decl.node, *type) : std::nullopt;
    const SchemaItem* t = tq ? schema_.type(*tq) : nullptr;
    // A named simple type has no child elements to serve as parameters, so it falls through to the
    // problem below.
    if (t && isElement(t->node, kXsdNs, "complexType")) {
      complexType = t->node;
      typeSchema = *t;
    }
  }
  if (!complexType) {
    *problem = std::string("its ") + which + " element '" + *element +
               "' is not a wrapper of parameter elements";
    return false;
  }
  return schema_.sequenceOf(complexType, typeSchema, parts, problem, 0);
}

// The next code point of the UTF-8 text at `i`, advancing `i`; -1 for a
// malformed sequence.
long nextCodePoint(std::string_view s, std::size_t& i) {
  // Read without a check: the caller must ensure that i is less than s.size().
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80 to
  // 0xBF) gives 0 and is refused, as is a sequence cut off by the end of the text.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra == 0 || lead > 0xF4 || s.size() - i < static_cast<std::size_t>(extra))
    return -1;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // extra bytes. For C3 A9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  long c = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  // The least value that needs each length, indexed by extra. It refuses overlong forms: C0 AF
  // decodes to 0x2F, which is below 0x80. Entry 0 only fills the place, since extra is at least 1
  // here.
  static constexpr long kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
    return -1;
  return c;
}

// The name start characters of XML 1.0 without the colon, which namespaces reserve for prefixes.
// The gaps are part of the rule: 0xD7 and 0xF7, the multiplication and division signs, are not
// name characters.
bool isNameStartChar(long c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, the hyphen, the dot and combining marks may continue a name but not start it. The -1 of
// a malformed sequence falls in none of the ranges.
bool isNameChar(long c) {
  return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether `name` is an XML 1.0 name without a colon, the form an element's
// local name takes in a namespace-aware document.
bool isNcName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size();) {
    // Must be taken before nextCodePoint moves i. It makes "a2" a name and "2a" not.
    const bool first = i == 0;
    const long c = nextCodePoint(name, i);
    if (c < 0 || !(first ? isNameStartChar(c) : isNameChar(c))) return false;
  }
  return true;
}

// Why the request of `op` cannot be written: a name it would carry as an
// element name is not an XML name. Empty when every such name is one.
std::string unwritableName(const Operation& op) {
  auto bad = [](const std::string& what, const std::string& name) {
    return name.empty() ? what + " has no name"
                        : what + " is named \"" + name +
                              "\", which is not an XML name";
  };
  // For rpc this is the operation's name, for document style the wrapper element, which is empty
  // when the input has no parts.
  if (!isNcName(op.requestElement.local))
    return bad("its request element", op.requestElement.local);
  for (std::size_t i = 0; i < op.params.size(); ++i) {
    const Parameter& p = op.params[i];
    if (!p.in) continue;  // never written
    // Parameters are counted from 1 in the message, since one without a name can only be told by
    // its position.
    if (!isNcName(p.name))
      return bad("its parameter " + std::to_string(i + 1), p.name);
    if (!p.type.itemName.empty() && !isNcName(p.type.itemName))
      return bad("the item element of its parameter '" + p.name + "'",
                 p.type.itemName);
  }
  return "";
}

// Splits at any run of white space, so an empty or blank text gives no names.
std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string n;
  while (in >> n) names.push_back(n);
  return names;
}

// Takes style, action, encoding and namespaces from the binding, then the parts from the
// portType's messages, and merges inputs and outputs into one parameter list. An operation
// returned before the merge has its name but no params.
Operation WsdlReader::readOperation(const xmlNode* bindingOp,
                                    const xmlNode* portTypeOp,
                                    BindingStyle defaultStyle) {
  Operation op;
  op.name = attribute(bindingOp, "name").value_or("");
  op.style = defaultStyle;
  std::string inputNs, outputNs;
  for (auto* c = firstElement(bindingOp); c; c = nextElement(c)) {
    if (isElement(c, kWsdlSoapNs, "operation")) {
      op.soapAction = attribute(c, "soapAction").value_or("");
      // A style on the operation overrides the binding's default. Any value but "rpc" counts as
      // document.
      if (auto style = attribute(c, "style"))
        op.style = *style == "rpc" ? BindingStyle::kRpc
                                   : BindingStyle::kDocumentWrapped;
    } else if (isElement(c, kWsdlNs, "input") ||
               isElement(c, kWsdlNs, "output")) {
      bool input = isElement(c, kWsdlNs, "input");
      for (auto* b = firstElement(c); b; b = nextElement(b)) {
        if (!isElement(b, kWsdlSoapNs, "body")) continue;
        // Only the input's use is read; the output's has no influence on op.encoded.
        if (input) op.encoded = attribute(b, "use").value_or("literal") == "encoded";
        (input ? inputNs : outputNs) =
            attribute(b, "namespace").value_or(targetNs_);
      }
    }
  }
  // Still empty when, for instance, the binding has no soap:body for that direction. The input is
  // settled first because the output falls back to it.
  if (inputNs.empty()) inputNs = targetNs_;
  if (outputNs.empty()) outputNs = inputNs;
  if (!portTypeOp) {
    op.problem = "its portType has no operation of that name";
    return op;
  }
  const bool rpc = op.style == BindingStyle::kRpc;
  if (!rpc && op.encoded) {
    op.problem = "document/encoded bindings are not supported";
    return op;
  }

  std::vector<Parameter> inputs, outputs;
  QName inWrapper, outWrapper;
  // A type that contains itself ends the reading of the parts with an exception. Catching it here
  // marks this operation alone, and read() goes on with the next.
  try {
    if (!messageParts(portTypeOp, "input", rpc, &inputs, &inWrapper,
                      &op.problem) ||
        !messageParts(portTypeOp, "output", rpc, &outputs, &outWrapper,
                      &op.problem))
      return op;
  } catch (const DefinitionCycle& cycle) {
    op.problem = "its parameters' schema type " + cycle.name +
                 " is defined in terms of itself";
    return op;
  }
  if (rpc) {
    // An rpc message names no wrapper, so the names are formed from the operation: "Add" is
    // answered by "AddResponse".
    op.requestElement = QName{inputNs, op.name};
    op.responseElement = QName{outputNs, op.name + "Response"};
  } else {
    op.requestElement = inWrapper;
    op.responseElement = outWrapper;
  }

  // Merge: a name in both messages is one in/out parameter.
  std::vector<Parameter> merged;
  // Holds positions in merged rather than pointers, which push_back could invalidate.
  std::unordered_map<std::string, std::size_t> byName;
  for (auto& p : inputs) {
    p.in = true;
    byName[p.name] = merged.size();
    merged.push_back(p);
  }
  std::vector<std::size_t> outOnly;
  for (auto& p : outputs) {
    auto it = byName.find(p.name);
    if (it != byName.end()) {
      // The input's entry keeps its place and type; the output part only adds the flag.
      merged[it->second].out = true;
      continue;
    }
    p.out = true;
    byName[p.name] = merged.size();
    outOnly.push_back(merged.size());
    merged.push_back(p);
  }

  // parameterOrder, when it names known parts and every input part, fixes
  // the call order; the first output part it leaves out is the return.
  auto orderText = attribute(portTypeOp, "parameterOrder");
  // Inputs a and b with outputs b and r merge to a, b, r. The order "b a" then gives the params b,
  // a and makes r the result.
  if (orderText) {
    auto names = splitNames(*orderText);
    std::vector<bool> used(merged.size(), false);
    bool valid = true;
    std::vector<Parameter> ordered;
    for (auto& n : names) {
      auto it = byName.find(n);
      // An unknown or repeated name discards the whole order, not just that name, and the merged
      // order is used instead.
      if (it == byName.end() || used[it->second]) {
        valid = false;
        break;
      }
      used[it->second] = true;
      ordered.push_back(merged[it->second]);
    }
    for (std::size_t i = 0; valid && i < merged.size(); ++i)
      if (merged[i].in && !used[i]) valid = false;
    if (valid) {
      for (std::size_t i = 0; i < merged.size(); ++i) {
        // Every input is known to be used by now, so what is left are pure outputs. Those after
        // the first go to the end of the params.
        if (used[i]) continue;
        if (!op.result)
          op.result = merged[i];
        else
          ordered.push_back(merged[i]);
      }
      op.params = std::move(ordered);
      return op;
    }
  }
  op.params = std::move(merged);
  // Without a usable order nothing says that an output is the return value, so the first pure
  // output stays in the params and only its index is noted. Inputs a and b with output r give 2.
  if (!outOnly.empty()) op.returnCandidate = outOnly.front();
  return op;
}

ServiceDescription WsdlReader::read() {
  if (!isElement(root_, kWsdlNs, "definitions"))
    throw SoapError(
        "the service description is not a WSDL 1.1 document (its root "
        "element is " +
        describe(QName{nodeNs(root_), localName(root_)}) + ")");
  // These steps come before any lookup: findDefinition compares with targetNs_ and searches
  // definitions_, and messageParts asks schema_.
  targetNs_ = attribute(root_, "targetNamespace").value_or("");
  schema_.index(root_);
  indexDefinitions();

  // The first port with a SOAP 1.1 address whose binding is a SOAP 1.1
  // binding.
  const xmlNode* binding = nullptr;
  std::string endpoint;
  // Both loops also test binding, so the first port that fits ends the search.
  for (auto* s = firstElement(root_); s && !binding; s = nextElement(s)) {
    if (!isElement(s, kWsdlNs, "service")) continue;
    for (auto* port = firstElement(s); port && !binding;
         port = nextElement(port)) {
      if (!isElement(port, kWsdlNs, "port")) continue;
      const xmlNode* address = nullptr;
      for (auto* a = firstElement(port); a; a = nextElement(a))
        if (isElement(a, kWsdlSoapNs, "address")) address = a;
      // Ports for other protocols carry their address in another namespace, so they have none here
      // and are passed over.
      if (!address) continue;
      auto bref = attribute(port, "binding");
      auto bq = bref ? resolveQName(port, *bref) : std::nullopt;
      const xmlNode* b = bq ? findDefinition("binding", *bq) : nullptr;
      if (!b) continue;
      bool soap11 = false;
      for (auto* c = firstElement(b); c; c = nextElement(c))
        if (isElement(c, kWsdlSoapNs, "binding")) soap11 = true;
      if (!soap11) continue;
      binding = b;
      endpoint = attribute(address, "location").value_or("");
    }
  }
  if (!binding)
    throw SoapError(
        "the service description has no port with a SOAP 1.1 binding and "
        "address");
  // Checked after the choice is made: a chosen port without a location is an error, and later
  // ports are not tried.
  if (endpoint.empty())
    throw SoapError("the service description's soap:address has no location");
  // An empty answer means no problem. An address that fails spoils the whole description, whereas
  // a soapAction that fails below marks only its own operation.
  if (std::string why = headerValueProblem(endpoint); !why.empty())
    throw SoapError("the service description's soap:address location " + why);

  // A binding without a style is document style. This is the default that readOperation lets each
  // operation override.
  BindingStyle defaultStyle = BindingStyle::kDocumentWrapped;
  for (auto* c = firstElement(binding); c; c = nextElement(c))
    if (isElement(c, kWsdlSoapNs, "binding") &&
        attribute(c, "style").value_or("document") == "rpc")
      defaultStyle = BindingStyle::kRpc;

  auto typeRef = attribute(binding, "type");
  auto tq = typeRef ? resolveQName(binding, *typeRef) : std::nullopt;
  const xmlNode* portType = tq ? findDefinition("portType", *tq) : nullptr;
  if (!portType)
    throw SoapError("the service description's binding names portType '" +
                    typeRef.value_or("") + "', which it does not define");

  // The first portType operation of each name.
  std::unordered_map<std::string, const xmlNode*> portTypeOps;
  for (auto* o = firstElement(portType); o; o = nextElement(o))
    if (isElement(o, kWsdlNs, "operation"))
      portTypeOps.emplace(attribute(o, "name").value_or(""), o);

  ServiceDescription desc;
  desc.endpoint = endpoint;
  for (auto* bo = firstElement(binding); bo; bo = nextElement(bo)) {
    if (!isElement(bo, kWsdlNs, "operation")) continue;
    std::string name = attribute(bo, "name").value_or("");
    if (desc.operations.count(name)) continue;  // the first one is used
    auto pto = portTypeOps.find(name);
    // A null portType operation is passed on purpose: readOperation turns it into a problem text.
    Operation op = readOperation(
        bo, pto == portTypeOps.end() ? nullptr : pto->second, defaultStyle);
    // Runs only if there is no problem yet, which keeps the first cause and avoids judging names
    // that an early return left unfilled.
    if (op.problem.empty()) op.problem = unwritableName(op);
    // The soapAction travels in a header of the request.
    if (op.problem.empty()) {
      if (std::string why = headerValueProblem(op.soapAction); !why.empty())
        op.problem = "its soapAction " + why;
    }
    // Operations with a problem are listed too, so a caller can find the name and learn why it
    // cannot be used.
    desc.operations.emplace(name, std::move(op));
  }
  return desc;
}

}  // namespace

// doc stays alive until the temporary reader, which points into its tree, is done.
ServiceDescription parseWsdl(std::string_view xml) {
  XmlDocPtr doc = parseUntrustedXml(xml, "the service description");
  return WsdlReader(xmlDocGetRootElement(doc.get())).read();
}

}  // namespace soap
