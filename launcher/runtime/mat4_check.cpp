// The format a MAT-file announces, and the whole-file check of MAT 4 files;
// see mat_check.h.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "mat_check.h"

namespace rt::detail {

namespace {

// Assembles the value from single bytes, so neither the machine's byte order nor the alignment of
// p matters. Four bytes must be readable.
std::uint32_t read32(const unsigned char* p, bool big) {
  return big ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                std::uint32_t{p[2]} << 8 | p[3])
             : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                std::uint32_t{p[1]} << 8 | p[0]);
}

}  // namespace

// Tells the formats apart by the version and byte-order mark in bytes 124 to 127. Mat4 is also the
// answer for whatever is not recognised, so it proves nothing until checkMat4 has run.
MatFormat sniffMatFormat(std::string_view file) {
  // A MAT 5 file cut inside its header is still one (and cut short).
  if (file.size() < 128) {
    return file.substr(0, 7) == "MATLAB " ? MatFormat::Mat5 : MatFormat::Mat4;
  }
  const unsigned char* h = reinterpret_cast<const unsigned char*>(file.data());
  unsigned version;
  if (h[126] == 'I' && h[127] == 'M') {
    // "IM" marks little-endian data: bytes 00 01 give 0x0100. With "MI" the same version is stored
    // as 01 00.
    version = h[124] | h[125] << 8;
  } else if (h[126] == 'M' && h[127] == 'I') {
    version = h[125] | h[124] << 8;
  } else {
    return MatFormat::Mat4;
  }
  if (version == 0x0100) return MatFormat::Mat5;
  if (version == 0x0200) return MatFormat::Mat73;
  return MatFormat::Mat4;
}

// Walks the variables one after another, each a header of 20 bytes, a name and its data. Returns
// an empty string when the walk ends exactly at the end of the file, otherwise the reason for
// refusal.
std::string checkMat4(std::string_view file) {
  if (file.empty()) return "the file is empty";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data());
  std::set<std::string> names;
  std::size_t at = 0;
  while (at < file.size()) {
    if (file.size() - at < 20) return "it is cut short or not a MAT-file";
    bool big = false;
    std::uint32_t type = read32(p + at, false);
    // A little-endian type is below 1000, a big-endian one has 1 as its thousands digit.
    // Big-endian 1000 is 00 00 03 E8, which read the wrong way is far above 1000, so it is read
    // again.
    if (type >= 1000) {
      big = true;
      type = read32(p + at, true);
      if (type / 1000 != 1) return "it is not a MAT-file";
    }
    // The decimal digits are separate fields: 51 gives prec 5 and kind 1.
    const std::uint32_t o = type / 100 % 10, prec = type / 10 % 10,
                        kind = type % 10;
    if (o != 0 || prec > 5 || kind > 2) return "it is not a MAT-file";
    if (kind == 2) return "it holds a MAT 4 sparse matrix, which cannot be read";
    const std::uint32_t rows = read32(p + at + 4, big),
                        cols = read32(p + at + 8, big),
                        imag = read32(p + at + 12, big),
                        namlen = read32(p + at + 16, big);
    if (rows > 0x7FFFFFFFu || cols > 0x7FFFFFFFu || imag > 1 ||
        namlen == 0 || namlen > 64 || (kind == 1 && imag)) {
      return "it is not a MAT-file (or a header is damaged)";
    }
    at += 20;
    if (file.size() - at < namlen) return "it is cut short";
    std::string name(file.substr(at, namlen));
    // namlen includes the closing NUL, which is removed before the name is checked and compared.
    if (name.back() != '\0') return "a name is damaged";
    name.pop_back();
    if (!isMatName(name)) return "a name is damaged";
    if (!names.insert(name).second) {
      return "it holds two variables named " + name;
    }
    at += namlen;
    // Bytes per element, indexed by prec, which the check above limits to 5.
    static const std::uint64_t kSize[] = {8, 4, 4, 2, 2, 1};
    std::uint64_t bytes = std::uint64_t{rows} * cols * kSize[prec] * (1 + imag);
    if (bytes > file.size() - at) return name + ": it is cut short";
    at += bytes;
  }
  return "";
}

}  // namespace rt::detail
