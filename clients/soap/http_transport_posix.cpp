/*
 * Chooses libcurl with default CurlSettings, so the system's certificates are used.
 */
#include "soap/http_transport.h"

namespace soap {

std::unique_ptr<HttpTransport> makeHttpTransport() {
  return makeCurlTransport();
}

}  // namespace soap
