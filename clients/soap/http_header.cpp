/*
 * Finds the first control byte in a header value, and builds the SOAPAction line, which relies on
 * that check having passed because it escapes only quotes and backslashes.
 */
#include "soap/http_header.h"

#include <cstdio>

#include "soap/soap_client.h"

namespace soap {

std::string headerValueProblem(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    // As a signed char, a byte from 0x80 up would be negative and be refused as below 0x20.
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c != 0x7F) continue;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    return std::string("holds the control character ") + code + " at byte " +
           std::to_string(i + 1) + ", which an HTTP request cannot carry";
  }
  return "";
}

std::string soapActionHeader(std::string_view soapAction) {
  std::string line = "SOAPAction: \"";
  for (char c : soapAction) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += '"';
  return line;
}

void requireHeaderValue(const std::string& what, std::string_view value) {
  const std::string problem = headerValueProblem(value);
  if (!problem.empty()) throw SoapError("the " + what + " " + problem);
}

}  // namespace soap
