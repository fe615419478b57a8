#include <strings.h>

#include "soap/file_url.h"
#include "soap/soap_client.h"

namespace soap {

// Only this machine's files: the host is empty or "localhost".
std::string localPathOfUrl(std::string_view host, std::string path) {
  if (!host.empty() &&
      !(host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0))
    throw SoapError("the file URL names the host '" + std::string(host) +
                    "'; only files of this machine (no host, or localhost) "
                    "are read");
  return path;
}

}  // namespace soap
