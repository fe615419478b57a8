/*
 * Recodes UTF-8 to the ANSI code page through UTF-16, calling each conversion twice: first to
 * measure, then to write.
 */
#include <windows.h>

#include "host_text.h"

namespace orovela::mexhost {

bool convertToHostText(std::string_view units, std::string& converted) {
  if (units.empty()) return false;
  const int length = static_cast<int>(units.size());
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, units.data(), length, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes the measuring call return 0 for malformed UTF-8, such as a lone E9
  // byte.
  if (wideLength <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, units.data(), length, wide.data(),
                      wideLength);
  // Lengths exclude any terminator: under code page 1252, bytes C3 A9 give wideLength 1 and n 1.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return false;
  converted.assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, converted.data(), n, nullptr, nullptr);
  return true;
}

}  // namespace orovela::mexhost
