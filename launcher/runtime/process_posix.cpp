/*
 * Starts a program with posix_spawn and blocks until it ends, passing back its exit status or -1.
 */
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "process.h"

extern char** environ;

namespace rt::sys {

int runAndWait(const std::string& path) {
  if (path.empty()) return -1;
  // Buffered output goes out first, so it precedes whatever the child prints.
  std::fflush(stdout);
  std::fflush(stderr);
  std::string p = path;
  char* argv[] = {p.data(), nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, p.c_str(), nullptr, nullptr, argv, environ) != 0) {
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace rt::sys
