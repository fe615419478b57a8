// Numbers as they travel in SOAP messages: XML Schema lexical forms, never
// the process locale.
#ifndef OROVELA_CLIENTS_SOAP_WIRE_NUMBER_H_
#define OROVELA_CLIENTS_SOAP_WIRE_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace soap {

// Appends the shortest text that reads back as exactly `value`; infinities
// and NaN are spelled "INF", "-INF" and "NaN".
void appendWireDouble(std::string& out, double value);

// The same text written at `out`, which has room for kMaxWireDoubleChars
// characters; returns the end of what was written.
inline constexpr std::size_t kMaxWireDoubleChars = 32;
char* writeWireDouble(char* out, double value);
void appendWireInt(std::string& out, std::int64_t value);

// Reads an xsd:double (or xsd:float / xsd:decimal / integer) lexical form,
// surrounding XML white space ignored. Empty for anything else.
std::optional<double> parseWireDouble(std::string_view text);

// Reads an integer lexical form that fits 32 bits; a decimal form with an
// integral value ("3.0") is accepted too, as some servers send integers
// typed as doubles.
std::optional<std::int32_t> parseWireInt32(std::string_view text);

// The text with leading and trailing XML white space removed.
std::string_view trimXmlSpace(std::string_view text);

}  // namespace soap

#endif  // OROVELA_CLIENTS_SOAP_WIRE_NUMBER_H_
