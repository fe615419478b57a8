// The exchange files' code page: a single-byte code page, one byte per
// character, and its conversions to and from UTF-8, the encoding of the
// window and the SOAP layer.
//
// Which code page the files are in is the system's choice
// (system_code_page.h); Windows-1252 is the one of the host's users and
// stands in wherever the system names none that is single-byte.
#ifndef OROVELA_CLIENTS_COMMON_CODEPAGE_H_
#define OROVELA_CLIENTS_COMMON_CODEPAGE_H_

#include <array>
#include <string>
#include <string_view>

namespace remcalc {

class CodePage {
 public:
  // The characters of bytes 0x80 to 0xFF, in byte order; bytes 0x00 to 0x7F
  // are ASCII in every code page this class stands for.
  using HighHalf = std::array<char32_t, 128>;

  // Windows-1252.
  CodePage();
  // A code page called `name` (for messages) with the given upper half. A
  // byte the code page leaves undefined is given as its own value (the
  // control character U+0080 to U+00FF of that number), so that any file
  // text survives a round trip.
  CodePage(std::string name, const HighHalf& high);

  static const CodePage& windows1252();

  const std::string& name() const { return name_; }

  // Every byte becomes one character.
  std::string toUtf8(std::string_view bytes) const;

  // Characters without a byte in this code page, and bytes that are not
  // valid UTF-8, become '?' (one per character or per invalid byte).
  std::string fromUtf8(std::string_view text) const;

 private:
  char byteFor(char32_t c) const;

  std::string name_;
  HighHalf high_{};
};

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_CODEPAGE_H_
