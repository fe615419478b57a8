// Helpers shared by the component's unit tests.
#ifndef OROVELA_CLIENTS_SOAP_TEST_SUPPORT_H_
#define OROVELA_CLIENTS_SOAP_TEST_SUPPORT_H_

#include <fstream>
#include <sstream>
#include <string>

#include "soap/wsdl.h"

namespace soap::testing {

inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SOAP_FIXTURE_DIR) + "/" + name,
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef REGRESSION_DIR
// An input kept from fuzzing, under fuzz/regressions/.
inline std::string regression(const std::string& name) {
  std::ifstream in(std::string(REGRESSION_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
#endif

inline ServiceDescription fixtureDescription(const std::string& name) {
  return parseWsdl(fixture(name));
}

}  // namespace soap::testing

#endif  // OROVELA_CLIENTS_SOAP_TEST_SUPPORT_H_
