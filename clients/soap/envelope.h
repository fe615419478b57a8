// SOAP 1.1 messages for one operation: the request built from the call's
// arguments and the response mapped back onto them.
#ifndef OROVELA_CLIENTS_SOAP_ENVELOPE_H_
#define OROVELA_CLIENTS_SOAP_ENVELOPE_H_

#include <string>
#include <string_view>
#include <vector>

#include "soap/soap_client.h"
#include "soap/wsdl.h"

namespace soap {

// The positional arguments of one call paired with the operation's
// parameters.
struct CallPlan {
  const Operation* op = nullptr;
  std::vector<const Parameter*> params;  // params[i] belongs to args[i]
  std::vector<Argument*> args;
  const Parameter* result = nullptr;  // nullptr: the operation returns none
};

// Pairs `args` with the parameters of `op`. Throws SoapError when the
// operation cannot be called or the argument count does not match.
CallPlan planCall(const Operation& op, const std::vector<Argument*>& args);

// The request envelope. Throws SoapError when an argument cannot be sent
// as its parameter's type (a vector for a number, a text that is no number).
std::string buildRequest(const CallPlan& plan);

struct Fault {
  std::string code, string, actor, detail;
};

struct Reply {
  bool isFault = false;
  Fault fault;
  std::string result;  // the return value as text
};

// Reads a response envelope. For a fault, fills `fault` and leaves the
// arguments alone. Otherwise replaces every out argument present in the
// response (all of them or, on a SoapError, none) and returns the return
// value. `xml` has not yet been checked for well-formedness.
Reply decodeResponse(const CallPlan& plan, std::string_view xml);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_ENVELOPE_H_
