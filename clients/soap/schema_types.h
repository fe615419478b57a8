// The XML Schema part of a service description: its named types and global
// elements, and the wire shape (ValueType) each one gives a parameter.
//
// Each named type's shape is worked out once and kept, so a description
// whose types are reached from many parts, or from one another many times,
// costs time in proportion to its size. A type or element defined in terms
// of itself (an array whose item type is the array, an element holding a
// reference to itself) has no shape this component can send: reaching it
// throws DefinitionCycle.
#ifndef OROVELA_CLIENTS_SOAP_SCHEMA_TYPES_H_
#define OROVELA_CLIENTS_SOAP_SCHEMA_TYPES_H_

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "soap/wsdl.h"
#include "soap/xml_util.h"

namespace soap {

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

// The name of the type or element that refers to itself, for error texts.
struct DefinitionCycle {
  std::string name;
};

// "{ns}local", or "local" without a namespace.
std::string describe(const QName& q);

class SchemaTypes {
 public:
  // Indexes the schemas inside the wsdl:types of the definitions `root`.
  void index(const xmlNode* root);

  // The named type or global element, or null.
  const SchemaItem* type(const QName& name) const;
  const SchemaItem* element(const QName& name) const;

  // The shape of the simple or complex type named `type`. Throws
  // DefinitionCycle.
  ValueType typeOf(const QName& type, int depth) const;
  // The shape of a local or referenced element declaration, ignoring its
  // maxOccurs. Throws DefinitionCycle.
  ValueType typeOfElementDecl(const xmlNode* element, const SchemaItem& schema,
                              int depth) const;
  // The child elements of a wrapper element's complex type, as parameters;
  // false with `problem` set for a content model that is not spoken.
  bool sequenceOf(const xmlNode* complexType, const SchemaItem& schema,
                  std::vector<Parameter>* children, std::string* problem,
                  int depth) const;

 private:
  void indexSchema(const xmlNode* schema);
  ValueType resolveTypeOf(const QName& type, int depth) const;
  ValueType typeOfComplex(const SchemaItem& item, int depth) const;

  std::unordered_map<QName, SchemaItem, QNameHash> types_;
  std::unordered_map<QName, SchemaItem, QNameHash> elements_;
  mutable std::unordered_map<QName, ValueType, QNameHash> shapes_;
  // Types (and, marked, elements) whose shape is being worked out.
  mutable std::unordered_set<QName, QNameHash> resolving_;
  // Set when a shape was cut short by the depth limit; such a shape
  // depends on where the type was reached from and is not kept.
  mutable bool cutShort_ = false;
};

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_SCHEMA_TYPES_H_
