/*
 * Runs the server script as a child process tied to the test by two pipes. The constructor forks,
 * then reads the child's first output line for the port, while the write end of the child's
 * standard input stays open as its sign to keep running. The destructor closes that end and waits
 * for the child. The free functions prepare the environment, a port and a directory, and share no
 * state with the server object.
 */
#include "calc_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace soap::testing {

// A pid or stdinFd of -1 means nothing is held, so a second stop() does nothing.
struct CalcServer::Process {
  pid_t pid = -1;
  int stdinFd = -1;

  // Closing its standard input tells the server to stop; it is killed if
  // it has not gone within a few seconds.
  void stop() {
    if (stdinFd >= 0) close(stdinFd);
    stdinFd = -1;
    if (pid <= 0) return;
    // 100 rounds of 50 ms give the child about 5 seconds to leave by itself.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

CalcServer::CalcServer(const std::string& python, const std::string& script,
                       const std::vector<std::string>& args)
    : process_(std::make_unique<Process>()) {
  std::vector<char*> argv{const_cast<char*>(python.c_str()),
                          const_cast<char*>(script.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  process_->pid = fork();
  if (process_->pid < 0) throw std::runtime_error("fork");
  if (process_->pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // A copy of in[1] left open in the child would keep its standard input from ever reaching its
    // end.
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    execv(python.c_str(), argv.data());
    // _exit skips the exit handlers and stream buffers copied from the parent.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  process_->stdinFd = in[1];
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // A read may bring only part of the line. The 30 seconds limit each wait, not the whole start.
  while (line.find('\n') == std::string::npos) {
    if (poll(&p, 1, 30000) <= 0) break;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // atoi stops at the blank: "8080 /tmp/x" gives 8080, and an empty line gives 0.
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    // The destructor does not run when the constructor throws, so the child is stopped here.
    process_->stop();
    throw std::runtime_error("the server " + script + " did not start: '" +
                             line + "'");
  }
}

CalcServer::~CalcServer() { process_->stop(); }

void bypassProxyForLoopback() {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

int closedLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

std::string privateDirectory() {
  // mkdtemp replaces the XXXXXX in place, so tmpl then holds the directory's real name.
  std::string tmpl = ::testing::TempDir() + "soap_e2e_XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  return tmpl;
}

}  // namespace soap::testing
