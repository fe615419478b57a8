// Checking MAT-files before matio reads them; see mat_check.h.

#include "mat_check.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "mat5_walker.h"

namespace rt::detail {

using mat5::inflateVariable;
using mat5::miCOMPRESSED;
using mat5::miMATRIX;
using mat5::Walker;

// The empty check comes first because s[0] is read below. Plain ASCII ranges keep the result
// independent of the locale.
bool isMatName(std::string_view s) {
  if (s.empty() || s.size() > 63) return false;
  auto alpha = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  if (!alpha(s[0])) return false;
  for (char c : s) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// One Walker serves the whole file, so its output collects the variables in file order behind a
// new header. `image` is assigned only after the last variable passes.
bool canonicalMat5(std::string_view file, std::string& image,
                   std::string& why) {
  const unsigned char* base =
      reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 128) {
    why = "it is cut short";
    return false;
  }
  Walker w(base[126] == 'M');
  // The new header is 116 + 8 + 2 + 2 = 128 bytes, with its version and mark in little-endian
  // order whatever the input's.
  w.out.assign(file.data(), 116);
  w.out.append(8, '\0');  // no subsystem data
  w.out += '\0';
  w.out += '\1';
  w.out += "IM";
  std::set<std::string> names;
  std::size_t at = 128;
  while (at < file.size()) {
    if (file.size() - at < 8) {
      why = "it is cut short";
      return false;
    }
    std::uint32_t type = w.u32(base + at);
    std::uint64_t nbytes = w.u32(base + at + 4);
    std::string name;
    const std::string where = "variable " + std::to_string(names.size() + 1);
    bool ok;
    std::size_t next = 0;
    if (type == miMATRIX) {
      // `next` receives where the contents really end, which can be short of the declared size.
      ok = w.array(base, at + 8, file.size(), nbytes, 0, true, "", &name,
                   next);
    } else if (type == miCOMPRESSED) {
      // inflateVariable knows only the length it is given, so that length must be checked against
      // the file here.
      if (nbytes > file.size() - at - 8) {
        why = "it is cut short (or a variable's size is damaged)";
        return false;
      }
      std::string inner;
      if (!inflateVariable(base + at + 8, nbytes, w.swapped(), inner, why)) {
        return false;
      }
      // Success above guarantees the 8 tag bytes, so reading the size at ib + 4 stays inside
      // `inner`.
      const unsigned char* ib =
          reinterpret_cast<const unsigned char*>(inner.data());
      std::size_t end = 0;
      ok = w.array(ib, 8, inner.size(), w.u32(ib + 4), 0, true, "", &name,
                   end);
      // The walker tolerates a declared size slightly above the contents, so leftover bytes need
      // their own test: contents ending at 64 in a 68-byte `inner` are refused.
      if (ok && end != inner.size()) {
        ok = w.fail(name, "it holds more than its data");
      }
      next = at + 8 + nbytes;
    } else {
      why = "it holds an element of type " + std::to_string(type) +
            " where a variable belongs (damaged)";
      return false;
    }
    if (!ok) {
      why = w.why.empty() ? "a variable is damaged" : w.why;
      if (name.empty()) why = where + ": " + why;
      return false;
    }
    // Names are compared across compressed and uncompressed variables alike.
    if (!names.insert(name).second) {
      why = "it holds two variables named " + name;
      return false;
    }
    at = next;
  }
  image = std::move(w.out);
  return true;
}

}  // namespace rt::detail
