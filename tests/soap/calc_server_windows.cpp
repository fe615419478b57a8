/*
 * Finds a server that is already running through an environment variable and starts no process, so
 * the constructor ignores its arguments and the destructor has nothing to stop. The helpers get a
 * port from Winsock and make a randomly named directory.
 */
#include "calc_server.h"

#include <winsock2.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace soap::testing {

// Empty, but defined, because the unique_ptr member needs a complete type where it is destroyed.
struct CalcServer::Process {};

CalcServer::CalcServer(const std::string&, const std::string&,
                       const std::vector<std::string>&) {
  const char* port = std::getenv("CALC_SERVER_PORT");
  port_ = port ? std::atoi(port) : 0;
  if (port_ <= 0)
    throw std::runtime_error(
        "CALC_SERVER_PORT names no server (run under with-calc-server.sh)");
}

CalcServer::~CalcServer() = default;

// WinHTTP takes its proxy from the user's settings, never from the
// environment, and Wine's prefixes name none.
void bypassProxyForLoopback() {}

// Binding to port 0 lets the system choose a port, which getsockname reads back. WSAStartup must
// come before the socket calls.
int closedLoopbackPort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 9;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  WSACleanup();
  return ntohs(a.sin_port);
}

std::string privateDirectory() {
  std::random_device seed;
  std::mt19937_64 names(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = base / ("soap_e2e_" + std::to_string(names()));
    // False means the name already exists, so another is tried.
    if (std::filesystem::create_directory(dir)) {
      const std::u8string text = dir.u8string();
      return std::string(text.begin(), text.end());
    }
  }
  throw std::runtime_error("cannot create a private directory");
}

}  // namespace soap::testing
