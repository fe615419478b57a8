// Host paths on Windows: the host's paths are the system's own, named
// through the wide-character API.

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "paths.h"
#include "wide_windows.h"

namespace rt::sys {

const char kSeparators[] = "\\/";

namespace {

// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when the
// byte there does not begin one.
std::size_t utf8At(std::string_view s, std::size_t i, std::uint32_t& cp) {
  // The bound is tested before the byte, so a sequence cut off by the end of the text is refused
  // without reading past it.
  auto cont = [&](std::size_t k) {
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // Lead bytes C0 and C1 are left out because they could only spell values below 0x80 in two
  // bytes. C3 B1 gives (0x03 << 6) | 0x31 = 0xF1.
  if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
    cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
    cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
    // Three bytes must not spell a value that fits in two, nor a UTF-16 surrogate, which is no
    // character by itself.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) |
         ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

// Decodes one UTF-8 sequence at a time; bytes that utf8At refuses go through the system's code
// page instead, so one text may mix both.
std::wstring widen(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t cp = 0;
    std::size_t len = utf8At(bytes, i, cp);
    if (len == 0) {
      // A run of such bytes is converted whole, so that the two bytes of a
      // double-byte code page's character stay together.
      std::size_t end = i + 1;
      while (end < bytes.size() && utf8At(bytes, end, cp) == 0) ++end;
      const int n = static_cast<int>(end - i);
      std::wstring run(static_cast<std::size_t>(n), L'\0');
      int got = ::MultiByteToWideChar(CP_ACP, 0, bytes.data() + i, n,
                                      run.data(), n);
      // A double-byte character yields fewer units than bytes, so only the part written is kept.
      // If the conversion fails, each byte becomes U+FFFD.
      out.append(got > 0 ? run.substr(0, static_cast<std::size_t>(got))
                         : std::wstring(static_cast<std::size_t>(n), 0xFFFD));
      i = end;
      continue;
    }
    if (cp >= 0x10000) {
      // Code points past 0xFFFF need a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits
      // give D83D and lower ten DE00.
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string narrow(std::wstring_view wide) {
  // WideCharToMultiByte treats a zero length as an error, so empty text is answered here.
  if (wide.empty()) return {};
  // The first call has no buffer and only returns the size in bytes; the second fills a string of
  // exactly that size.
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                          static_cast<int>(wide.size()), out.data(), n,
                          nullptr, nullptr);
  }
  return out;
}

std::string systemMessage(unsigned long code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buf, hence the
  // cast; LocalFree must release it after the copy.
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = n ? narrow(std::wstring_view(buf, n)) : std::string();
  if (buf) ::LocalFree(buf);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == '.' ||
          text.back() == ' ')) {
    text.pop_back();
  }
  // Also reached when trimming removed everything; code 5 would then read "system error 5".
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

std::string nativePath(std::string_view hostPath) {
  return std::string(hostPath);
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return ::_wfopen(widen(path).c_str(), widen(mode).c_str());
}

bool exists(const std::string& path) {
  return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An empty result means the file could be opened for reading. Otherwise errno still holds the
// reason from openFile.
std::string whyUnreadable(const std::string& path) {
  std::FILE* f = openFile(path, "rb");
  if (f) {
    std::fclose(f);
    return {};
  }
  return std::strerror(errno);
}

std::string programDirectory() {
  std::vector<wchar_t> buf(MAX_PATH);
  while (true) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(),
                                   static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the path was cut short, so the buffer doubles, from
    // 260 to 520 and so on, until the path fits.
    if (n < buf.size()) {
      std::wstring exe(buf.data(), n);
      std::size_t cut = exe.find_last_of(L"\\/");
      return cut == std::wstring::npos ? std::string()
                                       : narrow(exe.substr(0, cut));
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace rt::sys
