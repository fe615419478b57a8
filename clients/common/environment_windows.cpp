/*
 * Widens the name and looks it up with _wgetenv, keeping the value in wide characters throughout.
 */
#include "common/environment.h"

#include <cstdlib>
#include <string>

namespace remcalc {

std::filesystem::path environmentPath(const char* name) {
  std::wstring wideName;
  // Widening byte by byte is correct only for ASCII names.
  for (const char* c = name; *c != '\0'; ++c)
    wideName += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  const wchar_t* value = _wgetenv(wideName.c_str());
  if (value == nullptr) return {};
  return std::filesystem::path(std::wstring(value));
}

}  // namespace remcalc
