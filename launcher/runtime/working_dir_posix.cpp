/*
 * Calls chdir and getcwd directly, so paths stay the system's own bytes.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "working_dir.h"

namespace rt::sys {

bool changeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

std::string currentDirectory(std::string& why) {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // Only ERANGE means the buffer is too short; a larger one cures nothing else.
    if (errno != ERANGE) {
      why = std::strerror(errno);
      return {};
    }
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

}  // namespace rt::sys
