// Runs the project's calculation server (tests/server) for the duration of
// a test program: a PHP SoapServer on a free loopback port with a private
// state directory.
#ifndef OROVELA_TESTS_SOAP_CALC_SERVER_H_
#define OROVELA_TESTS_SOAP_CALC_SERVER_H_

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace soap::testing {

class CalcServer {
 public:
  // Starts `python calcserver.py` and waits for its "PORT STATE_DIR" line.
  CalcServer(const std::string& python, const std::string& script) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]); close(in[1]); close(out[0]); close(out[1]);
      execl(python.c_str(), python.c_str(), script.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
      if (poll(&p, 1, 30000) <= 0) break;
      char buf[256];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
      stop();
      throw std::runtime_error("the calculation server did not start: '" +
                               line + "'");
    }
  }
  ~CalcServer() { stop(); }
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
  // Closing its standard input tells the server to stop; it is killed if
  // it has not gone within a few seconds.
  void stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace soap::testing

#endif  // OROVELA_TESTS_SOAP_CALC_SERVER_H_
