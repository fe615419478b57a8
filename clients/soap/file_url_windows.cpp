#include "soap/file_url.h"

namespace soap {
namespace {

bool isDrive(std::string_view s) {
  return s.size() == 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

bool isLocalhost(std::string_view host) {
  if (host.size() != 9) return false;
  for (std::size_t i = 0; i < 9; ++i) {
    char c = host[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "localhost"[i]) return false;
  }
  return true;
}

}  // namespace

// "file:///C:/dir/a.wsdl" is C:/dir/a.wsdl, and so is the common
// "file://C:/dir/a.wsdl"; a path without a drive is on the current one;
// another host is a UNC path.
std::string localPathOfUrl(std::string_view host, std::string path) {
  if (isDrive(host)) return std::string(host) + path;
  if (!host.empty() && !isLocalhost(host))
    return "//" + std::string(host) + path;
  if (path.size() >= 3 && path[0] == '/' && isDrive(std::string_view(path).substr(1, 2)) &&
      (path.size() == 3 || path[3] == '/'))
    path.erase(0, 1);
  return path;
}

}  // namespace soap
