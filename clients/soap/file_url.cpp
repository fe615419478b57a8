/*
 * Splits a file URL into host and path, decodes the path's percent-escapes in one pass and hands
 * both to localPathOfUrl, which applies the platform's rules; the host is passed on undecoded.
 */
#include "soap/file_url.h"

#include "soap/soap_client.h"

namespace soap {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string pathOfFileUrl(std::string_view url) {
  constexpr std::size_t kSchemeAndSlashes = 7;  // "file://"
  const std::string_view rest = url.substr(kSchemeAndSlashes);
  const std::size_t slash = rest.find('/');
  const std::string_view host =
      rest.substr(0, slash == std::string_view::npos ? rest.size() : slash);
  // Without a slash the path is empty, so the loop, whose error text adds `slash` to a byte
  // position, does not run.
  const std::string_view encoded =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path += encoded[i];
      continue;
    }
    // Both digits must lie inside the text: in "/a%2" i is 2 and 4 < 4 fails, so nothing past the
    // end is read.
    const int high = i + 2 < encoded.size() ? hexDigit(encoded[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(encoded[i + 2]) : -1;
    if (low < 0)
      throw SoapError("the file URL '" + std::string(url) +
                      "' has a '%' at byte " +
                      std::to_string(kSchemeAndSlashes + slash + i + 1) +
                      " that is not followed by two hexadecimal digits");
    if (high == 0 && low == 0)
      throw SoapError("the file URL '" + std::string(url) +
                      "' holds an escaped NUL (%00), which no file name holds");
    path += static_cast<char>(high * 16 + low);
    // Skips the two digits; the decoded byte is not scanned again, so "%2520" gives "%20".
    i += 2;
  }
  return localPathOfUrl(host, std::move(path));
}

}  // namespace soap
