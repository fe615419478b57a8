// The local file a file: URL names, for descriptions given as one.
#ifndef OROVELA_CLIENTS_SOAP_FILE_URL_H_
#define OROVELA_CLIENTS_SOAP_FILE_URL_H_

#include <string>
#include <string_view>

namespace soap {

// The UTF-8 path of the file that `url` ("file://HOST/PATH", the scheme in
// any case) names, its percent-escapes decoded: "file:///srv/wsdl%20dir/a.wsdl"
// is "/srv/wsdl dir/a.wsdl". The host is empty or "localhost"; on Windows
// a drive ("file:///C:/dir/a.wsdl" is "C:/dir/a.wsdl") and another host (a
// UNC path, "//host/share/a.wsdl") are accepted too. Throws SoapError for a
// malformed escape, an escaped NUL, or a host the platform cannot open.
// REQUIRES: `url` begins with "file://" (in any case).
std::string pathOfFileUrl(std::string_view url);

// The platform's part: the path of the decoded URL path `path` (beginning
// with '/', or empty) on `host` (as written, possibly empty). Throws
// SoapError when the platform cannot open files on that host.
std::string localPathOfUrl(std::string_view host, std::string path);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_FILE_URL_H_
