// URLs as error texts and traces show them: without the user information
// (user:password@) that a description location or an endpoint may carry.
//
// Header-only, so that code which shows the component's texts without
// linking the component (the clients' trace) removes credentials the same
// way the component does.
#ifndef OROVELA_CLIENTS_SOAP_URL_CREDENTIALS_H_
#define OROVELA_CLIENTS_SOAP_URL_CREDENTIALS_H_

#include <string>
#include <string_view>

namespace soap {

// What stands in for a removed credential.
inline constexpr std::string_view kRemovedCredentials = "<removed>";

// `text` with the user information of every URL in it, what lies between
// "://" and the last '@' of the authority, replaced by "<removed>". The
// authority ends at '/', '?', '#', a quote, a blank, a line end, '<' or '>'.
inline std::string withoutUrlCredentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t scheme = text.find("://", at);
    if (scheme == std::string_view::npos) break;
    const std::size_t authority = scheme + 3;
    std::size_t end = authority;
    while (end < text.size() &&
           std::string_view("/?#\"' \t\r\n<>").find(text[end]) ==
               std::string_view::npos)
      ++end;
    const std::size_t userEnd =
        text.substr(authority, end - authority).rfind('@');
    out.append(text.substr(at, authority - at));
    if (userEnd != std::string_view::npos) {
      out += kRemovedCredentials;
      out.append(text.substr(authority + userEnd, end - authority - userEnd));
    } else {
      out.append(text.substr(authority, end - authority));
    }
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_URL_CREDENTIALS_H_
