// What an HTTP header value built from outside text (a description's
// soapAction, an address) may hold. Control characters are refused: a CR
// or LF would end the header line, and with it let the text add headers
// of its own or end the request head early.
#ifndef OROVELA_CLIENTS_SOAP_HTTP_HEADER_H_
#define OROVELA_CLIENTS_SOAP_HTTP_HEADER_H_

#include <string>
#include <string_view>

namespace soap {

// Why `value` cannot be sent in an HTTP header (or request line), e.g.
// "holds the control character 0x0D at byte 8, which an HTTP request
// cannot carry"; empty when it can. Every byte below 0x20 (tab included) and 0x7F
// is refused.
std::string headerValueProblem(std::string_view value);

// The request's SOAPAction header line without its line end: the value as
// an HTTP quoted string, `"` and `\` escaped with a backslash
// (`SOAPAction: "urn:a#b"`). REQUIRES: headerValueProblem(soapAction) is
// empty.
std::string soapActionHeader(std::string_view soapAction);

// Throws SoapError "the <what> <problem>" when headerValueProblem(value)
// is not empty. For the transports, so that nothing is sent.
void requireHeaderValue(const std::string& what, std::string_view value);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_HTTP_HEADER_H_
