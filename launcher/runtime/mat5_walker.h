// What the MAT 5 check shares between its files (private to the runtime):
// element types, the element walker that checks a MAT 5 element tree and
// writes its plain form, and the inflation of compressed variables. The
// contract of the whole check is canonicalMat5 in mat_check.h.
//
// The walker's files: mat5_walker.cpp (tags, data elements and the size
// bounds of an array element), mat5_arrays.cpp (an array's flags,
// dimensions, name and the data its class calls for), mat5_numbers.cpp
// (numeric data in their class's type), mat5_inflate.cpp (compressed
// variables).

#ifndef OROVELA_LAUNCHER_RUNTIME_MAT5_WALKER_H_
#define OROVELA_LAUNCHER_RUNTIME_MAT5_WALKER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt::detail::mat5 {

// MAT 5 element types.
enum : std::uint32_t {
  miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5,
  miUINT32 = 6, miSINGLE = 7, miDOUBLE = 9, miINT64 = 12, miUINT64 = 13,
  miMATRIX = 14, miCOMPRESSED = 15, miUTF8 = 16, miUTF16 = 17,
};

inline std::size_t pad8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Size of one element of a numeric or character data type; 0 for others.
inline std::size_t typeSize(std::uint32_t type) {
  switch (type) {
    case miINT8: case miUINT8: case miUTF8: return 1;
    case miINT16: case miUINT16: case miUTF16: return 2;
    case miINT32: case miUINT32: case miSINGLE: return 4;
    case miDOUBLE: case miINT64: case miUINT64: return 8;
    default: return 0;
  }
}

inline void putU32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}

// A stretch of bytes being read: [begin, end) of base.
struct Span {
  const unsigned char* base;
  std::size_t begin, end;
};

struct Tag {
  std::uint32_t type;
  std::uint32_t nbytes;
  const unsigned char* data;
  std::size_t next;  // offset of the element after this one (padded)
  bool small;        // the short form, data inside the tag
};

// Walks a MAT 5 element tree, checking it and writing its plain form.
class Walker {
 public:
  explicit Walker(bool swap) : swap_(swap) {}

  std::string out;
  std::string why;

  bool fail(const std::string& where, const std::string& what) {
    if (why.empty()) why = where.empty() ? what : where + ": " + what;
    return false;
  }

  std::uint32_t u32(const unsigned char* p) const {
    if (swap_) {
      return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
             std::uint32_t{p[2]} << 8 | p[3];
    }
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[1]} << 8 | p[0];
  }

  bool tag(const Span& s, std::size_t at, Tag& t, const std::string& where);
  void putData(std::uint32_t type, const unsigned char* data,
               std::size_t nbytes);
  bool matrix(const Span& s, int depth, bool top, const std::string& where,
              std::string* nameOut, std::size_t& realEnd);
  bool chars(const Span& s, std::size_t& at,
             const std::vector<std::uint64_t>& dims, std::uint64_t numel,
             const std::string& here);
  // Writes numeric data of an array of class `cls` in that class's own
  // type (mat5_numbers.cpp); a logical array's as 0 and 1.
  void numbers(std::uint32_t cls, bool logical, const Tag& t);
  bool sparse(const Span& s, std::size_t& at,
              const std::vector<std::uint64_t>& dims, bool complex,
              bool logical, const std::string& here);
  bool structure(const Span& s, std::size_t& at, int depth,
                 std::uint64_t numel, const std::string& here);
  bool child(const Span& s, std::size_t& at, int depth,
             const std::string& where);
  bool array(const unsigned char* base, std::size_t begin, std::size_t limit,
             std::uint64_t declared, int depth, bool top,
             const std::string& where, std::string* nameOut,
             std::size_t& realEnd);

  bool swapped() const { return swap_; }

 private:
  bool swap_;
  std::uint64_t shortUtf8_ = 0;  // short-form UTF-8 character data seen
};

// Inflates a compressed variable: one miMATRIX element, at most as long as
// it declares, whose declared size the compressed bytes can hold, and
// nothing after it.
bool inflateVariable(const unsigned char* data, std::size_t n, bool swap,
                     std::string& inner, std::string& why);

}  // namespace rt::detail::mat5

#endif  // OROVELA_LAUNCHER_RUNTIME_MAT5_WALKER_H_
