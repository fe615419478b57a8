// The project's calculation server (tests/server) for the duration of a
// test program: a PHP SoapServer on a free loopback port with a private
// state directory, and what the tests need around it on loopback.
//
// On POSIX the test starts the server itself; a Windows program under Wine
// cannot start a native one, so there the server is started around the
// test by with-calc-server.sh and found through CALC_SERVER_PORT.
#ifndef OROVELA_TESTS_SOAP_CALC_SERVER_H_
#define OROVELA_TESTS_SOAP_CALC_SERVER_H_

#include <memory>
#include <string>
#include <vector>

namespace soap::testing {

class CalcServer {
 public:
  // Starts `python script args...` and waits for the line it begins with
  // its port ("PORT STATE_DIR" for calcserver.py) (POSIX), or takes the
  // running server's port (Windows). The server runs until its standard
  // input closes. Throws std::runtime_error when there is no server.
  CalcServer(const std::string& python, const std::string& script,
             const std::vector<std::string>& args = {});
  ~CalcServer();
  CalcServer(const CalcServer&) = delete;
  CalcServer& operator=(const CalcServer&) = delete;

  int port() const { return port_; }
  std::string base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
  }
  std::string wsdlUrl(const std::string& style, const std::string& mode,
                      const std::string& query = "") const {
    return base() + "/wsdl/" + style + "/" + mode +
           (query.empty() ? "" : "?" + query);
  }

 private:
  struct Process;
  std::unique_ptr<Process> process_;
  int port_ = 0;
};

// Keeps proxies named in the environment away from loopback addresses.
void bypassProxyForLoopback();

// A loopback port on which nothing listens.
int closedLoopbackPort();

// A new directory of the test's own; its path as UTF-8.
std::string privateDirectory();

}  // namespace soap::testing

#endif  // OROVELA_TESTS_SOAP_CALC_SERVER_H_
