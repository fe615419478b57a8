// Conversions between the exchange files' code page (Windows-1252, one byte
// per character) and UTF-8, the encoding of the window and the SOAP layer.
#ifndef OROVELA_CLIENTS_COMMON_CODEPAGE_H_
#define OROVELA_CLIENTS_COMMON_CODEPAGE_H_

#include <string>
#include <string_view>

namespace remcalc {

// Every byte maps to one character. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same value, so that any file text survives a round trip.
std::string windows1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 byte, and bytes that are not valid
// UTF-8, become '?' (one per character or per invalid byte).
std::string utf8ToWindows1252(std::string_view text);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_CODEPAGE_H_
