// A number converted into a numeric class as the host converts it, whether
// it comes from the program or from a MAT-file that stores an array in
// another type than its class: integers saturate at the class's limits;
// a floating value going into an integer class is rounded to the nearest
// (halves away from zero), saturated, and NaN becomes 0; a double going
// into single precision is rounded, beyond its range to an infinity.

#ifndef OROVELA_LAUNCHER_RUNTIME_NUMERIC_CAST_H_
#define OROVELA_LAUNCHER_RUNTIME_NUMERIC_CAST_H_

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace rt::detail {

// d rounded to the nearest whole number, halves away from zero. (MinGW's
// std::round rounds 0.49999999999999994 up to 1; d - trunc(d) is exact.)
inline double roundHalfAway(double d) {
  const double whole = std::trunc(d);
  return std::fabs(d - whole) >= 0.5 ? whole + std::copysign(1.0, d) : whole;
}

template <typename T>
T numericCast(double d) {
  if constexpr (std::is_same_v<T, float>) {
    // Halfway between FLT_MAX and the next power of two, and beyond,
    // rounds to infinity; the conversion itself is defined only inside.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (d >= kOverflow) return std::numeric_limits<float>::infinity();
    if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(d);
  } else {
    if (std::isnan(d)) return 0;
    d = roundHalfAway(d);
    if (d <= static_cast<double>(std::numeric_limits<T>::min())) {
      return std::numeric_limits<T>::min();
    }
    // max() of 64-bit classes rounds up to 2^63 or 2^64 as a double.
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) {
      return std::numeric_limits<T>::max();
    }
    return static_cast<T>(d);
  }
}

template <typename T>
T numericCast(std::int64_t v) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else if constexpr (std::is_signed_v<T>) {
    if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
  } else {
    if (v < 0) return 0;
    if (static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) {
      return std::numeric_limits<T>::max();
    }
    return static_cast<T>(v);
  }
}

template <typename T>
T numericCast(std::uint64_t v) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else {
    using U = std::make_unsigned_t<T>;
    if (v > static_cast<U>(std::numeric_limits<T>::max())) {
      return std::numeric_limits<T>::max();
    }
    return static_cast<T>(v);
  }
}

}  // namespace rt::detail

#endif  // OROVELA_LAUNCHER_RUNTIME_NUMERIC_CAST_H_
