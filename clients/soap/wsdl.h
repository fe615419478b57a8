// The parts of a WSDL 1.1 service description this component uses: one
// SOAP 1.1 port, its endpoint, and for each operation the binding style and
// use, the soapAction, and the parameters in call order with the wire shape
// of their values.
#ifndef OROVELA_CLIENTS_SOAP_WSDL_H_
#define OROVELA_CLIENTS_SOAP_WSDL_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "soap/xml_util.h"

namespace soap {

enum class ValueKind { kText, kDouble, kInt, kDoubleArray, kUnknown };

// The wire shape of one parameter's value.
struct ValueType {
  ValueKind kind = ValueKind::kUnknown;
  // Literal arrays: the parameter element itself repeats once per value
  // (maxOccurs > 1) ...
  bool repeated = false;
  // ... or holds one item element per value, named here. Encoded arrays
  // (SOAP-ENC:Array) use "item" and need no name.
  std::string itemName;
  std::string itemNs;
  // The declared type as written, for error texts.
  std::string declared;
};

struct Parameter {
  std::string name;
  std::string ns;  // namespace of the accessor element; "" for unqualified
  bool in = false;
  bool out = false;
  ValueType type;
};

enum class BindingStyle { kRpc, kDocumentWrapped };

struct Operation {
  std::string name;
  BindingStyle style = BindingStyle::kRpc;
  bool encoded = false;  // use="encoded" (SOAP section 5 encoding)
  std::string soapAction;
  // The element that wraps the request and the response inside the Body.
  QName requestElement;
  QName responseElement;
  // Parameters in call order. When `returnCandidate` is set, the parameter
  // at that index is the return value if the call passes one argument
  // fewer than there are parameters (no parameterOrder to decide it).
  std::vector<Parameter> params;
  std::optional<Parameter> result;
  std::optional<std::size_t> returnCandidate;
  // Why the operation cannot be called, when the description uses a form
  // this component does not speak; empty when it can.
  std::string problem;
};

struct ServiceDescription {
  std::string endpoint;  // soap:address location of the port used
  std::map<std::string, Operation> operations;
};

// Reads a WSDL 1.1 document. Throws SoapError when it is not XML, not a
// WSDL 1.1 description, or has no usable SOAP 1.1 port.
ServiceDescription parseWsdl(std::string_view xml);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_WSDL_H_
