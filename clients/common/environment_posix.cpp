/*
 * Looks the name up with getenv, testing for null before building a string from it.
 */
#include "common/environment.h"

#include <cstdlib>
#include <string>

namespace remcalc {

std::filesystem::path environmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  return std::filesystem::path(std::string(value));
}

}  // namespace remcalc
