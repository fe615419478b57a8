/*
 * Reduces the schema types of a WSDL to a few value kinds: integer, double, text, array of
 * doubles, or no recognised shape. index must run first, since everything else looks names up in
 * the two maps it fills. The resolvers then call one another down a definition, from type to
 * element declaration and back, and hand the resulting ValueType up. They share resolving_, which
 * exposes cycles, shapes_, which keeps finished results, and cutShort_, which marks results
 * spoiled by the depth limit. sequenceOf builds on them to turn a wrapper element's type into
 * parameters.
 */
#include "soap/schema_types.h"

#include <set>

namespace soap {
namespace {

// *kind is written only when the result is true. Only the local name is looked at, so SOAP-ENC:int
// counts just as xsd:int does; decimal is taken as a double.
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


}  // namespace

// Gives "{urn:x}Price", or plain "Price" without a namespace. The resolvers use this form for
// ValueType::declared and in DefinitionCycle.
std::string describe(const QName& q) {
  return q.ns.empty() ? q.local : "{" + q.ns + "}" + q.local;
}

// Looks only at direct children: types under root, schema under types. The stored items keep node
// pointers, so the XML document must outlive this object.
void SchemaTypes::index(const xmlNode* root) {
  for (auto* c = firstElement(root); c; c = nextElement(c)) {
    if (!isElement(c, kWsdlNs, "types")) continue;
    for (auto* s = firstElement(c); s; s = nextElement(s))
      if (isElement(s, kXsdNs, "schema")) indexSchema(s);
  }
}

void SchemaTypes::indexSchema(const xmlNode* schema) {
  std::string tns = attribute(schema, "targetNamespace").value_or("");
  bool qualified =
      attribute(schema, "elementFormDefault").value_or("") == "qualified";
  for (auto* c = firstElement(schema); c; c = nextElement(c)) {
    auto name = attribute(c, "name");
    // Children without a name, such as imports and annotations, cannot be looked up and are
    // skipped.
    if (!name) continue;
    SchemaItem item{c, tns, qualified};
    // Simple and complex types share one map while elements have their own, so a type and an
    // element may carry the same name. emplace keeps the first of two equal names.
    if (isElement(c, kXsdNs, "complexType") ||
        isElement(c, kXsdNs, "simpleType"))
      types_.emplace(QName{tns, *name}, item);
    else if (isElement(c, kXsdNs, "element"))
      elements_.emplace(QName{tns, *name}, item);
  }
}


// Null when no indexed schema declares the name.
const SchemaItem* SchemaTypes::type(const QName& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

const SchemaItem* SchemaTypes::element(const QName& name) const {
  auto it = elements_.find(name);
  return it == elements_.end() ? nullptr : &it->second;
}

// The kind of the simple or complex type named `type`, worked out once per
// type. A type reached again while its own shape is being worked out is a
// cycle (DefinitionCycle).
ValueType SchemaTypes::typeOf(const QName& type, int depth) const {
  // These cases end in resolveTypeOf without recursion, so they need neither the cycle check nor
  // the store.
  if (type.ns == kXsdNs || type.ns == kSoapEncNs || depth > 16)
    return resolveTypeOf(type, depth);
  if (auto known = shapes_.find(type); known != shapes_.end())
    return known->second;
  // Example: type T is a sequence of repeated elements of type T. The inner typeOf(T) finds T
  // still in resolving_ and throws.
  if (!resolving_.insert(type).second) throw DefinitionCycle{describe(type)};
  const bool outerCutShort = cutShort_;
  // Cleared so that the flag tells about this type alone. If B is cut short beneath A, neither is
  // stored, because a shallower start could still resolve them; a sibling C that finished is
  // stored. The outer flag is merged back in afterwards.
  cutShort_ = false;
  ValueType vt;
  try {
    vt = resolveTypeOf(type, depth);
  } catch (...) {
    // A name left behind would make a later lookup of the same type look like a cycle.
    resolving_.erase(type);
    throw;
  }
  resolving_.erase(type);
  if (!cutShort_) shapes_.emplace(type, vt);
  cutShort_ = cutShort_ || outerCutShort;
  return vt;
}

ValueType SchemaTypes::resolveTypeOf(const QName& type, int depth) const {
  ValueType vt;
  vt.declared = describe(type);
  if (depth > 16) {
    // Tells the typeOf calls above that this empty result comes from the limit, not from the
    // schema, and must not be stored.
    cutShort_ = true;
    return vt;
  }
  if (type.ns == kXsdNs || type.ns == kSoapEncNs) {
    ValueKind kind;
    if (isXsdNumberType(type.local, &kind)) {
      vt.kind = kind;
    } else if (type.ns == kSoapEncNs && type.local == "Array") {
      // A bare SOAP-ENC:Array names no item type.
      vt.kind = ValueKind::kDoubleArray;  // items taken as doubles
    } else if (type.local != "anyType" && type.local != "Struct") {
      vt.kind = ValueKind::kText;
    }
    return vt;
  }
  auto it = types_.find(type);
  // An undeclared type keeps its name in declared but gets no kind.
  if (it == types_.end()) return vt;
  const SchemaItem& item = it->second;
  if (isElement(item.node, kXsdNs, "simpleType")) {
    const xmlNode* restriction = firstElement(item.node);
    if (isElement(restriction, kXsdNs, "restriction")) {
      auto base = attribute(restriction, "base");
      if (base) {
        auto q = resolveQName(restriction, *base);
        if (q) {
          // A restriction takes the kind of its base and keeps its own name: Price restricting
          // xsd:double gives kDouble, declared as "{urn:x}Price".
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
  // typeOfComplex also serves unnamed types and leaves declared empty, so the name is set here.
  c.declared = vt.declared;
  return c;
}

// Recognises the two array shapes: a SOAP-ENC:Array restriction whose
// wsdl:arrayType names a number type, and a sequence of one repeated number
// element.
ValueType SchemaTypes::typeOfComplex(const SchemaItem& item, int depth) const {
  ValueType vt;
  const xmlNode* body = firstElement(item.node);
  while (body && (isElement(body, kXsdNs, "annotation")))
    body = nextElement(body);
  if (isElement(body, kXsdNs, "complexContent")) {
    const xmlNode* r = firstElement(body);
    if (!isElement(r, kXsdNs, "restriction")) return vt;
    auto base = attribute(r, "base");
    auto bq = base ? resolveQName(r, *base) : std::nullopt;
    // Restrictions of any other base have no recognised shape.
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
          // "xsd:double[]" is cut to "xsd:double", which can be resolved as a name.
          if (bracket != std::string::npos) t.resize(bracket);
          itemType = resolveQName(a, t);
        }
      } else if (isElement(a, kXsdNs, "sequence")) {
        auto* e = firstElement(a);
        auto t = e ? attribute(e, "type") : std::nullopt;
        // The sequence counts only while nothing is known, whereas arrayType overwrites, so
        // arrayType wins in either order.
        if (t && !itemType) itemType = resolveQName(e, *t);
      }
    }
    // Also reached when the item type's name could not be resolved; the items are then taken as
    // doubles, as for a bare SOAP-ENC:Array.
    if (!itemType) {
      vt.kind = ValueKind::kDoubleArray;
      return vt;
    }
    // This local item hides the SchemaItem parameter of the same name until the end of the block.
    const ValueKind item = typeOf(*itemType, depth + 1).kind;
    if (item == ValueKind::kDouble || item == ValueKind::kInt)
      vt.kind = ValueKind::kDoubleArray;
    return vt;
  }
  if (isElement(body, kXsdNs, "sequence")) {
    const xmlNode* e = firstElement(body);
    // Exactly one child is allowed; a second one makes it a structure, not an array.
    if (!e || nextElement(e) || !isElement(e, kXsdNs, "element")) return vt;
    auto maxOccurs = attribute(e, "maxOccurs").value_or("1");
    // Anything else, such as "unbounded" or "5", counts as repeated.
    if (maxOccurs == "1" || maxOccurs == "0") return vt;
    ValueType itemType = typeOfElementDecl(e, item, depth + 1);
    if (itemType.kind != ValueKind::kDouble && itemType.kind != ValueKind::kInt)
      return vt;
    vt.kind = ValueKind::kDoubleArray;
    if (auto ref = attribute(e, "ref")) {
      auto q = resolveQName(e, *ref);
      if (q) {
        // A referenced element is a global one, so its items carry the name and namespace of the
        // reference whatever the form settings say.
        vt.itemName = q->local;
        vt.itemNs = q->ns;
      }
    } else {
      vt.itemName = attribute(e, "name").value_or("item");
      auto form = attribute(e, "form");
      // The element's own form attribute overrides the schema's elementFormDefault. An unqualified
      // item has no namespace.
      bool qualified = form ? *form == "qualified" : item.qualifiedElements;
      vt.itemNs = qualified ? item.targetNs : "";
    }
  }
  return vt;
}

// The value shape of a local or referenced element declaration, ignoring
// its maxOccurs.
ValueType SchemaTypes::typeOfElementDecl(const xmlNode* element,
                                        const SchemaItem& schema,
                                        int depth) const {
  ValueType vt;
  if (depth > 16) {
    cutShort_ = true;
    return vt;
  }
  if (auto ref = attribute(element, "ref")) {
    auto q = resolveQName(element, *ref);
    if (!q) return vt;
    auto it = elements_.find(*q);
    if (it == elements_.end()) return vt;
    // An element that holds a reference to itself, however deep, has no
    // shape either.
    QName marker{q->ns, "element " + q->local};
    // The marker shares resolving_ with the type names. The blank in "element x" cannot occur in
    // an XML name, so an element and a type of the same name do not clash.
    if (!resolving_.insert(marker).second)
      throw DefinitionCycle{"element " + describe(*q)};
    try {
      // Continues with the schema that declares the element, so that its target namespace and form
      // default apply, not those of the referring schema.
      vt = typeOfElementDecl(it->second.node, it->second, depth + 1);
    } catch (...) {
      resolving_.erase(marker);
      throw;
    }
    resolving_.erase(marker);
    return vt;
  }
  if (auto type = attribute(element, "type")) {
    auto q = resolveQName(element, *type);
    if (!q) {
      // The prefix is unbound, so the name is kept as written for messages and no kind is set.
      vt.declared = *type;
      return vt;
    }
    return typeOf(*q, depth + 1);
  }
  // An unnamed type written inside the element. It has no name to be stored under and is worked
  // out afresh each time, with the settings of the enclosing schema.
  for (auto* c = firstElement(element); c; c = nextElement(c)) {
    if (isElement(c, kXsdNs, "complexType"))
      return typeOfComplex(SchemaItem{c, schema.targetNs,
                                      schema.qualifiedElements},
                           depth + 1);
    if (isElement(c, kXsdNs, "simpleType")) {
      const xmlNode* r = firstElement(c);
      auto base = r ? attribute(r, "base") : std::nullopt;
      auto q = base ? resolveQName(r, *base) : std::nullopt;
      // Without a base that resolves, the search goes on and ends as text below.
      if (q) return typeOf(*q, depth + 1);
    }
  }
  // No type at all: xsd:anyType, taken as text.
  vt.kind = ValueKind::kText;
  return vt;
}

// The child elements of a wrapper element's complex type, as parameters.
bool SchemaTypes::sequenceOf(const xmlNode* complexType,
                            const SchemaItem& schema,
                            std::vector<Parameter>* children,
                            std::string* problem, int depth) const {
  // *problem is written only when the result is false; children may by then already hold the
  // parameters read before the failure.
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
    // A repeated number element becomes one array parameter: xsd:double with maxOccurs="unbounded"
    // gives kDoubleArray. The repeated flag sets it apart from an element whose own type is an
    // array, for which typeOfComplex does not set it.
    if (maxOccurs != "1" && maxOccurs != "0") {
      if (p.type.kind == ValueKind::kDouble || p.type.kind == ValueKind::kInt) {
        p.type.kind = ValueKind::kDoubleArray;
        p.type.repeated = true;
      } else {
        // Repeated text, or an array that itself repeats, has no kind to express it.
        p.type.kind = ValueKind::kUnknown;
      }
    }
    children->push_back(std::move(p));
  }
  return true;
}

}  // namespace soap
