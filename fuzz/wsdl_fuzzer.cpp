// Reading a service description: the input is a WSDL document. Beyond not
// crashing, every operation the reader finds callable must give a request
// envelope that is well-formed XML when called with arguments of its
// parameters' kinds (or refuse the arguments with a SoapError).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "soap/envelope.h"
#include "soap/message_tree.h"
#include "soap/soap_client.h"
#include "soap/wsdl.h"

namespace {

soap::Argument sampleArgument(soap::ValueKind kind) {
  switch (kind) {
    case soap::ValueKind::kText:
      return std::string("a<&>\"'b");
    case soap::ValueKind::kDouble:
      return -0.5;
    case soap::ValueKind::kInt:
      return std::int32_t{-7};
    case soap::ValueKind::kDoubleArray:
      return std::vector<double>{1.5, -2, 1e300};
    case soap::ValueKind::kUnknown:
      break;
  }
  return std::string("x");
}

// Calls with one argument per parameter, leaving out the parameter at
// `skip` (the return value by position) when it is set.
void checkRequest(const soap::Operation& op, std::optional<std::size_t> skip) {
  std::vector<soap::Argument> args;
  for (std::size_t i = 0; i < op.params.size(); ++i) {
    if (i != skip) args.push_back(sampleArgument(op.params[i].type.kind));
  }
  std::vector<soap::Argument*> refs;
  for (soap::Argument& a : args) refs.push_back(&a);
  std::string request;
  try {
    request = soap::buildRequest(soap::planCall(op, refs));
  } catch (const soap::SoapError&) {
    return;
  }
  try {
    soap::MessageTree::parseGeneral(request, "request");
  } catch (const soap::SoapError& e) {
    FUZZ_CHECK(false, "the request for \"%s\" is not well-formed: %s",
               op.name.c_str(), e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  soap::ServiceDescription description;
  try {
    description = soap::parseWsdl(xml);
  } catch (const soap::SoapError&) {
    return 0;
  }
  for (const auto& [name, op] : description.operations) {
    FUZZ_CHECK(name == op.name, "operation %s filed under %s",
               op.name.c_str(), name.c_str());
    if (!op.problem.empty()) continue;
    checkRequest(op, std::nullopt);
    if (op.returnCandidate) checkRequest(op, op.returnCandidate);
  }
  return 0;
}
