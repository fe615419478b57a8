/*
 * Converts between the ANSI code page and the runtime's text by way of UTF-16. Each Windows
 * conversion runs twice, first without a buffer to learn the size, then to fill it.
 */
#include <windows.h>

#include "file_text.h"
#include "wide_windows.h"

namespace rt::sys {

std::string textFromFile(std::string_view bytes) {
  // Windows treats a zero length as an error, so empty input returns early.
  if (bytes.empty()) return {};
  const int n = static_cast<int>(bytes.size());
  const int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
  if (units <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, wide.data(), units);
  return narrow(wide);
}

std::string textForFile(std::string_view text) {
  if (text.empty()) return {};
  const std::wstring wide = widen(text);
  if (wide.empty()) return {};
  const int n = static_cast<int>(wide.size());
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  // When sizing fails, the text passes through unconverted.
  if (bytes <= 0) return std::string(text);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), bytes, nullptr,
                        nullptr);
  return out;
}

}  // namespace rt::sys
