#include "soap/wsdl.h"

#include <cstring>
#include <set>
#include <sstream>
#include <unordered_map>

#include "soap/soap_client.h"

namespace soap {
namespace {

struct QNameHash {
  std::size_t operator()(const QName& q) const {
    return std::hash<std::string>()(q.ns) * 31 + std::hash<std::string>()(q.local);
  }
};

// A schema component together with the facts of the schema it sits in.
struct SchemaItem {
  const xmlNode* node = nullptr;
  std::string targetNs;
  bool qualifiedElements = false;
};

std::string describe(const QName& q) {
  return q.ns.empty() ? q.local : "{" + q.ns + "}" + q.local;
}

bool isXsdNumberType(const std::string& local, ValueKind* kind) {
  static const std::set<std::string> doubles = {"double", "float", "decimal"};
  static const std::set<std::string> ints = {
      "int",          "long",          "short",           "byte",
      "integer",      "unsignedInt",   "unsignedShort",   "unsignedByte",
      "unsignedLong", "nonNegativeInteger", "positiveInteger",
      "negativeInteger", "nonPositiveInteger"};
  if (doubles.count(local)) {
    *kind = ValueKind::kDouble;
    return true;
  }
  if (ints.count(local)) {
    *kind = ValueKind::kInt;
    return true;
  }
  return false;
}

class WsdlReader {
 public:
  explicit WsdlReader(const xmlNode* root) : root_(root) {}

  ServiceDescription read();

 private:
  void indexSchemas();
  void indexSchema(const xmlNode* schema);
  const xmlNode* findDefinition(const char* kind, const QName& name) const;

  ValueType typeOf(const QName& type, int depth) const;
  ValueType typeOfComplex(const SchemaItem& item, int depth) const;
  ValueType typeOfElementDecl(const xmlNode* element, const SchemaItem& schema,
                              int depth) const;
  bool sequenceOf(const xmlNode* complexType, const SchemaItem& schema,
                  std::vector<Parameter>* children, std::string* problem,
                  int depth) const;

  Operation readOperation(const xmlNode* bindingOp, const xmlNode* portTypeOp,
                          BindingStyle defaultStyle);
  bool messageParts(const xmlNode* op, const char* which, bool rpc, std::vector<Parameter>* parts, QName* wrapper,
                    std::string* problem);

  const xmlNode* root_;
  std::string targetNs_;
  std::unordered_map<QName, SchemaItem, QNameHash> types_;
  std::unordered_map<QName, SchemaItem, QNameHash> elements_;
};

void WsdlReader::indexSchemas() {
  for (auto* c = firstElement(root_); c; c = nextElement(c)) {
    if (!isElement(c, kWsdlNs, "types")) continue;
    for (auto* s = firstElement(c); s; s = nextElement(s))
      if (isElement(s, kXsdNs, "schema")) indexSchema(s);
  }
}

void WsdlReader::indexSchema(const xmlNode* schema) {
  std::string tns = attribute(schema, "targetNamespace").value_or("");
  bool qualified =
      attribute(schema, "elementFormDefault").value_or("") == "qualified";
  for (auto* c = firstElement(schema); c; c = nextElement(c)) {
    auto name = attribute(c, "name");
    if (!name) continue;
    SchemaItem item{c, tns, qualified};
    if (isElement(c, kXsdNs, "complexType") ||
        isElement(c, kXsdNs, "simpleType"))
      types_.emplace(QName{tns, *name}, item);
    else if (isElement(c, kXsdNs, "element"))
      elements_.emplace(QName{tns, *name}, item);
  }
}

const xmlNode* WsdlReader::findDefinition(const char* kind,
                                          const QName& name) const {
  for (auto* c = firstElement(root_); c; c = nextElement(c)) {
    if (!isElement(c, kWsdlNs, kind)) continue;
    if (attribute(c, "name").value_or("") == name.local &&
        (name.ns.empty() || name.ns == targetNs_))
      return c;
  }
  return nullptr;
}

// The kind of the simple or complex type named `type`.
ValueType WsdlReader::typeOf(const QName& type, int depth) const {
  ValueType vt;
  vt.declared = describe(type);
  if (depth > 16) return vt;
  if (type.ns == kXsdNs || type.ns == kSoapEncNs) {
    ValueKind kind;
    if (isXsdNumberType(type.local, &kind)) {
      vt.kind = kind;
    } else if (type.ns == kSoapEncNs && type.local == "Array") {
      vt.kind = ValueKind::kDoubleArray;  // items taken as doubles
    } else if (type.local != "anyType" && type.local != "Struct") {
      vt.kind = ValueKind::kText;
    }
    return vt;
  }
  auto it = types_.find(type);
  if (it == types_.end()) return vt;
  const SchemaItem& item = it->second;
  if (isElement(item.node, kXsdNs, "simpleType")) {
    const xmlNode* restriction = firstElement(item.node);
    if (isElement(restriction, kXsdNs, "restriction")) {
      auto base = attribute(restriction, "base");
      if (base) {
        auto q = resolveQName(restriction, *base);
        if (q) {
          ValueType b = typeOf(*q, depth + 1);
          b.declared = vt.declared;
          return b;
        }
      }
    } else if (isElement(restriction, kXsdNs, "list")) {
      auto itemType = attribute(restriction, "itemType");
      auto q = itemType ? resolveQName(restriction, *itemType) : std::nullopt;
      if (q && typeOf(*q, depth + 1).kind == ValueKind::kDouble)
        vt.kind = ValueKind::kDoubleArray;  // space-separated values
    }
    return vt;
  }
  ValueType c = typeOfComplex(item, depth);
  c.declared = vt.declared;
  return c;
}

// Recognises the two array shapes: a SOAP-ENC:Array restriction whose
// wsdl:arrayType names a number type, and a sequence of one repeated number
// element.
ValueType WsdlReader::typeOfComplex(const SchemaItem& item, int depth) const {
  ValueType vt;
  const xmlNode* body = firstElement(item.node);
  while (body && (isElement(body, kXsdNs, "annotation")))
    body = nextElement(body);
  if (isElement(body, kXsdNs, "complexContent")) {
    const xmlNode* r = firstElement(body);
    if (!isElement(r, kXsdNs, "restriction")) return vt;
    auto base = attribute(r, "base");
    auto bq = base ? resolveQName(r, *base) : std::nullopt;
    if (!bq || *bq != QName{kSoapEncNs, "Array"}) return vt;
    // Item type from wsdl:arrayType="xsd:double[]" on the attribute
    // restriction, or from an inner sequence.
    std::optional<QName> itemType;
    for (auto* a = firstElement(r); a; a = nextElement(a)) {
      if (isElement(a, kXsdNs, "attribute")) {
        auto at = attributeNs(a, "arrayType", kWsdlNs);
        if (at) {
          std::string t = *at;
          auto bracket = t.find('[');
          if (bracket != std::string::npos) t.resize(bracket);
          itemType = resolveQName(a, t);
        }
      } else if (isElement(a, kXsdNs, "sequence")) {
        auto* e = firstElement(a);
        auto t = e ? attribute(e, "type") : std::nullopt;
        if (t && !itemType) itemType = resolveQName(e, *t);
      }
    }
    if (!itemType) {
      vt.kind = ValueKind::kDoubleArray;
      return vt;
    }
    if (typeOf(*itemType, depth + 1).kind == ValueKind::kDouble ||
        typeOf(*itemType, depth + 1).kind == ValueKind::kInt)
      vt.kind = ValueKind::kDoubleArray;
    return vt;
  }
  if (isElement(body, kXsdNs, "sequence")) {
    const xmlNode* e = firstElement(body);
    if (!e || nextElement(e) || !isElement(e, kXsdNs, "element")) return vt;
    auto maxOccurs = attribute(e, "maxOccurs").value_or("1");
    if (maxOccurs == "1" || maxOccurs == "0") return vt;
    ValueType itemType = typeOfElementDecl(e, item, depth + 1);
    if (itemType.kind != ValueKind::kDouble && itemType.kind != ValueKind::kInt)
      return vt;
    vt.kind = ValueKind::kDoubleArray;
    if (auto ref = attribute(e, "ref")) {
      auto q = resolveQName(e, *ref);
      if (q) {
        vt.itemName = q->local;
        vt.itemNs = q->ns;
      }
    } else {
      vt.itemName = attribute(e, "name").value_or("item");
      auto form = attribute(e, "form");
      bool qualified = form ? *form == "qualified" : item.qualifiedElements;
      vt.itemNs = qualified ? item.targetNs : "";
    }
  }
  return vt;
}

// The value shape of a local or referenced element declaration, ignoring
// its maxOccurs.
ValueType WsdlReader::typeOfElementDecl(const xmlNode* element,
                                        const SchemaItem& schema,
                                        int depth) const {
  ValueType vt;
  if (depth > 16) return vt;
  if (auto ref = attribute(element, "ref")) {
    auto q = resolveQName(element, *ref);
    if (!q) return vt;
    auto it = elements_.find(*q);
    if (it == elements_.end()) return vt;
    return typeOfElementDecl(it->second.node, it->second, depth + 1);
  }
  if (auto type = attribute(element, "type")) {
    auto q = resolveQName(element, *type);
    if (!q) {
      vt.declared = *type;
      return vt;
    }
    return typeOf(*q, depth + 1);
  }
  for (auto* c = firstElement(element); c; c = nextElement(c)) {
    if (isElement(c, kXsdNs, "complexType"))
      return typeOfComplex(SchemaItem{c, schema.targetNs,
                                      schema.qualifiedElements},
                           depth + 1);
    if (isElement(c, kXsdNs, "simpleType")) {
      const xmlNode* r = firstElement(c);
      auto base = r ? attribute(r, "base") : std::nullopt;
      auto q = base ? resolveQName(r, *base) : std::nullopt;
      if (q) return typeOf(*q, depth + 1);
    }
  }
  // No type at all: xsd:anyType, taken as text.
  vt.kind = ValueKind::kText;
  return vt;
}

// The child elements of a wrapper element's complex type, as parameters.
bool WsdlReader::sequenceOf(const xmlNode* complexType,
                            const SchemaItem& schema,
                            std::vector<Parameter>* children,
                            std::string* problem, int depth) const {
  const xmlNode* body = firstElement(complexType);
  while (body && isElement(body, kXsdNs, "annotation")) body = nextElement(body);
  if (!body) return true;  // no content: no parameters
  if (!isElement(body, kXsdNs, "sequence") && !isElement(body, kXsdNs, "all")) {
    *problem = "its wrapper element's type is not a sequence of elements";
    return false;
  }
  for (auto* e = firstElement(body); e; e = nextElement(e)) {
    if (isElement(e, kXsdNs, "annotation")) continue;
    if (!isElement(e, kXsdNs, "element")) {
      *problem = "its wrapper element holds a <" + std::string(localName(e)) +
                 "> particle, which is not supported";
      return false;
    }
    Parameter p;
    if (auto ref = attribute(e, "ref")) {
      auto q = resolveQName(e, *ref);
      if (!q) {
        *problem = "element reference '" + *ref + "' cannot be resolved";
        return false;
      }
      p.name = q->local;
      p.ns = q->ns;
    } else {
      p.name = attribute(e, "name").value_or("");
      auto form = attribute(e, "form");
      bool qualified = form ? *form == "qualified" : schema.qualifiedElements;
      p.ns = qualified ? schema.targetNs : "";
    }
    p.type = typeOfElementDecl(e, schema, depth + 1);
    auto maxOccurs = attribute(e, "maxOccurs").value_or("1");
    if (maxOccurs != "1" && maxOccurs != "0") {
      if (p.type.kind == ValueKind::kDouble || p.type.kind == ValueKind::kInt) {
        p.type.kind = ValueKind::kDoubleArray;
        p.type.repeated = true;
      } else {
        p.type.kind = ValueKind::kUnknown;
      }
    }
    children->push_back(std::move(p));
  }
  return true;
}

// Reads the parts of the input or output message of a portType operation.
// For rpc each part is a parameter; for document/literal wrapped the one
// part's element is the wrapper and its children are the parameters.
bool WsdlReader::messageParts(const xmlNode* op, const char* which,
                              bool rpc,
                              std::vector<Parameter>* parts, QName* wrapper,
                              std::string* problem) {
  const xmlNode* io = nullptr;
  for (auto* c = firstElement(op); c; c = nextElement(c))
    if (isElement(c, kWsdlNs, which)) io = c;
  if (!io) return true;  // a one-way operation or no output: no parts
  auto messageRef = attribute(io, "message");
  auto mq = messageRef ? resolveQName(io, *messageRef) : std::nullopt;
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
          p.type = typeOf(*q, 0);
        } else {
          p.type.declared = *type;
        }
      } else if (auto element = attribute(pn, "element")) {
        auto q = resolveQName(pn, *element);
        auto it = q ? elements_.find(*q) : elements_.end();
        if (it != elements_.end())
          p.type = typeOfElementDecl(it->second.node, it->second, 0);
      }
      parts->push_back(std::move(p));
    }
    return true;
  }

  // document style: only the wrapped convention is spoken.
  if (partNodes.empty()) return true;
  auto element = partNodes.size() == 1 ? attribute(partNodes[0], "element")
                                       : std::nullopt;
  if (!element) {
    *problem = std::string("its ") + which +
               " message is not a single element part (only document/literal "
               "wrapped is supported)";
    return false;
  }
  auto q = resolveQName(partNodes[0], *element);
  auto it = q ? elements_.find(*q) : elements_.end();
  if (it == elements_.end()) {
    *problem = std::string("its ") + which + " element '" + *element +
               "' is not declared in the description's schema";
    return false;
  }
  *wrapper = *q;
  const SchemaItem& decl = it->second;
  const xmlNode* complexType = nullptr;
  SchemaItem typeSchema = decl;
  for (auto* c = firstElement(decl.node); c; c = nextElement(c))
    if (isElement(c, kXsdNs, "complexType")) complexType = c;
  if (!complexType) {
    auto type = attribute(decl.node, "type");
    auto tq = type ? resolveQName(decl.node, *type) : std::nullopt;
    auto t = tq ? types_.find(*tq) : types_.end();
    if (t != types_.end() && isElement(t->second.node, kXsdNs, "complexType")) {
      complexType = t->second.node;
      typeSchema = t->second;
    }
  }
  if (!complexType) {
    *problem = std::string("its ") + which + " element '" + *element +
               "' is not a wrapper of parameter elements";
    return false;
  }
  return sequenceOf(complexType, typeSchema, parts, problem, 0);
}

std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string n;
  while (in >> n) names.push_back(n);
  return names;
}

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
      if (auto style = attribute(c, "style"))
        op.style = *style == "rpc" ? BindingStyle::kRpc
                                   : BindingStyle::kDocumentWrapped;
    } else if (isElement(c, kWsdlNs, "input") ||
               isElement(c, kWsdlNs, "output")) {
      bool input = isElement(c, kWsdlNs, "input");
      for (auto* b = firstElement(c); b; b = nextElement(b)) {
        if (!isElement(b, kWsdlSoapNs, "body")) continue;
        if (input) op.encoded = attribute(b, "use").value_or("literal") == "encoded";
        (input ? inputNs : outputNs) =
            attribute(b, "namespace").value_or(targetNs_);
      }
    }
  }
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
  if (!messageParts(portTypeOp, "input", rpc, &inputs, &inWrapper,
                    &op.problem) ||
      !messageParts(portTypeOp, "output", rpc, &outputs, &outWrapper,
                    &op.problem))
    return op;
  if (rpc) {
    op.requestElement = QName{inputNs, op.name};
    op.responseElement = QName{outputNs, op.name + "Response"};
  } else {
    op.requestElement = inWrapper;
    op.responseElement = outWrapper;
  }

  // Merge: a name in both messages is one in/out parameter.
  std::vector<Parameter> merged;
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
  if (orderText) {
    auto names = splitNames(*orderText);
    std::vector<bool> used(merged.size(), false);
    bool valid = true;
    std::vector<Parameter> ordered;
    for (auto& n : names) {
      auto it = byName.find(n);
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
  if (!outOnly.empty()) op.returnCandidate = outOnly.front();
  return op;
}

ServiceDescription WsdlReader::read() {
  if (!isElement(root_, kWsdlNs, "definitions"))
    throw SoapError(
        "the service description is not a WSDL 1.1 document (its root "
        "element is " +
        describe(QName{nodeNs(root_), localName(root_)}) + ")");
  targetNs_ = attribute(root_, "targetNamespace").value_or("");
  indexSchemas();

  // The first port with a SOAP 1.1 address whose binding is a SOAP 1.1
  // binding.
  const xmlNode* binding = nullptr;
  std::string endpoint;
  for (auto* s = firstElement(root_); s && !binding; s = nextElement(s)) {
    if (!isElement(s, kWsdlNs, "service")) continue;
    for (auto* port = firstElement(s); port && !binding;
         port = nextElement(port)) {
      if (!isElement(port, kWsdlNs, "port")) continue;
      const xmlNode* address = nullptr;
      for (auto* a = firstElement(port); a; a = nextElement(a))
        if (isElement(a, kWsdlSoapNs, "address")) address = a;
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
  if (endpoint.empty())
    throw SoapError("the service description's soap:address has no location");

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

  ServiceDescription desc;
  desc.endpoint = endpoint;
  for (auto* bo = firstElement(binding); bo; bo = nextElement(bo)) {
    if (!isElement(bo, kWsdlNs, "operation")) continue;
    std::string name = attribute(bo, "name").value_or("");
    const xmlNode* pto = nullptr;
    for (auto* o = firstElement(portType); o && !pto; o = nextElement(o))
      if (isElement(o, kWsdlNs, "operation") &&
          attribute(o, "name").value_or("") == name)
        pto = o;
    desc.operations.emplace(name, readOperation(bo, pto, defaultStyle));
  }
  return desc;
}

}  // namespace

ServiceDescription parseWsdl(std::string_view xml) {
  XmlDocPtr doc = parseUntrustedXml(xml, "the service description");
  return WsdlReader(xmlDocGetRootElement(doc.get())).read();
}

}  // namespace soap
