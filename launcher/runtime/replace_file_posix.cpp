/*
 * Creates a temporary file beside a target and later renames it over that target; sharing one
 * directory keeps both on the same file system, as rename requires.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replace_file.h"

namespace rt::sys {

std::string createTempBeside(const std::string& target, std::string& why) {
  mode_t permissions = 0644;
  struct stat st;
  // The mask drops the file type bits: 0100600 becomes 0600.
  if (::stat(target.c_str(), &st) == 0) permissions = st.st_mode & 07777;
  // mkstemp overwrites the six X characters in place.
  std::string tmp = target + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return {};
  }
  ::fchmod(fd, permissions);
  ::close(fd);
  return tmp;
}

bool replaceFile(const std::string& from, const std::string& to,
                 std::string& why) {
  int fd = ::open(from.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace rt::sys
