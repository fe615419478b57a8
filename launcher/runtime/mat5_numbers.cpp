// Numeric data in its class's own type; see mat5_walker.h.
//
// A MAT 5 file may store an array's numbers in a narrower or another type
// than its class (MATLAB writes whole-numbered doubles as bytes, for
// instance). matio converts such data with plain C casts, so an int8 -5 in
// a uint16 array became 65531 and uint64 data in a uint32 array lost their
// high bits. The plain form therefore holds every numeric array's data in
// its class's type, converted as the host converts numbers
// (numeric_cast.h), and matio has nothing left to convert.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "mat5_walker.h"
#include "numeric_cast.h"

namespace rt::detail::mat5 {

namespace {

// MAT 5 numeric classes and the data type of each.
enum : std::uint32_t {
  kDouble = 6, kSingle, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32,
  kInt64, kUInt64,
};

// One stored number, as wide as it needs to be.
struct Number {
  enum { Signed, Unsigned, Floating } kind;
  std::int64_t i;
  std::uint64_t u;
  double d;
};

template <typename T>
void append(std::string& out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  // Little-endian whatever this machine's order.
  std::uint64_t bits = 0;
  if constexpr (sizeof(T) == 1) {
    bits = b[0];
  } else {
    using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
              std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                 std::uint64_t>>;
    U u;
    std::memcpy(&u, &v, sizeof(T));
    bits = u;
  }
  for (std::size_t k = 0; k < sizeof(T); ++k) {
    out.push_back(static_cast<char>(bits >> (8 * k)));
  }
}

template <typename T>
void appendAs(std::string& out, const Number& n, bool logical) {
  if (logical) {
    const bool nonzero = n.kind == Number::Floating ? n.d != 0
                         : n.kind == Number::Signed ? n.i != 0
                                                    : n.u != 0;
    append<T>(out, static_cast<T>(nonzero ? 1 : 0));
  } else if (n.kind == Number::Floating) {
    append<T>(out, numericCast<T>(n.d));
  } else if (n.kind == Number::Signed) {
    append<T>(out, numericCast<T>(n.i));
  } else {
    append<T>(out, numericCast<T>(n.u));
  }
}

std::uint32_t classType(std::uint32_t cls) {
  static const std::uint32_t kTypes[] = {miDOUBLE, miSINGLE, miINT8, miUINT8,
                                         miINT16,  miUINT16, miINT32, miUINT32,
                                         miINT64,  miUINT64};
  return cls >= kDouble && cls <= kUInt64 ? kTypes[cls - kDouble] : 0;
}

}  // namespace

void Walker::numbers(std::uint32_t cls, bool logical, const Tag& t) {
  const std::uint32_t type = classType(cls);
  if (t.type == type && !logical) {
    putData(t.type, t.data, t.nbytes);
    return;
  }
  const std::size_t size = typeSize(t.type);
  const std::size_t count = t.nbytes / size;
  putU32(out, type);
  putU32(out, static_cast<std::uint32_t>(count * typeSize(type)));
  const std::size_t start = out.size();
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned char* p = t.data + k * size;
    std::uint64_t bits = 0;
    for (std::size_t b = 0; b < size; ++b) {
      const std::size_t at = swapped() ? b : size - 1 - b;
      bits = (bits << 8) | p[at];
    }
    Number n{Number::Unsigned, 0, bits, 0};
    switch (t.type) {
      case miINT8: n = {Number::Signed, static_cast<std::int8_t>(bits), 0, 0}; break;
      case miINT16: n = {Number::Signed, static_cast<std::int16_t>(bits), 0, 0}; break;
      case miINT32: n = {Number::Signed, static_cast<std::int32_t>(bits), 0, 0}; break;
      case miINT64: n = {Number::Signed, static_cast<std::int64_t>(bits), 0, 0}; break;
      case miSINGLE: {
        std::uint32_t b32 = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        n = {Number::Floating, 0, 0, f};
        break;
      }
      case miDOUBLE: {
        double d;
        std::memcpy(&d, &bits, 8);
        n = {Number::Floating, 0, 0, d};
        break;
      }
      default: break;  // the unsigned types
    }
    switch (type) {
      case miDOUBLE: appendAs<double>(out, n, logical); break;
      case miSINGLE: appendAs<float>(out, n, logical); break;
      case miINT8: appendAs<std::int8_t>(out, n, logical); break;
      case miUINT8: appendAs<std::uint8_t>(out, n, logical); break;
      case miINT16: appendAs<std::int16_t>(out, n, logical); break;
      case miUINT16: appendAs<std::uint16_t>(out, n, logical); break;
      case miINT32: appendAs<std::int32_t>(out, n, logical); break;
      case miUINT32: appendAs<std::uint32_t>(out, n, logical); break;
      case miINT64: appendAs<std::int64_t>(out, n, logical); break;
      default: appendAs<std::uint64_t>(out, n, logical); break;
    }
  }
  out.append(pad8(out.size() - start) - (out.size() - start), '\0');
}

}  // namespace rt::detail::mat5
