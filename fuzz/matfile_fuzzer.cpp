// The MAT reader of the help-location chooser's runtime: the input is a
// MAT-file. Beyond not crashing, reading outside the file's data or
// allocating beyond the bounds the file's size sets:
//   - whatever loads saves, and the saved file loads back to the same
//     values (texts byte for byte, numbers bit for bit, same classes and
//     shapes; variables carried through unread keep their kind);
//   - saving what was loaded back gives the same file again;
//   - loading by name gives the variables of that name, the same values.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "runtime.h"
#include "scratch_dir.h"

namespace {

bool sameValue(const rt::Value& a, const rt::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case rt::Kind::Empty:
    case rt::Kind::Foreign:
      return true;
    case rt::Kind::Text:
      return a.text() == b.text();
    case rt::Kind::Real:
      return a.rows() == b.rows() && a.cols() == b.cols() &&
             a.numericClass() == b.numericClass() &&
             a.reals().size() == b.reals().size() &&
             (a.reals().empty() ||
              std::memcmp(a.reals().data(), b.reals().data(),
                          a.reals().size() * sizeof(double)) == 0);
    case rt::Kind::Cell:
      if (a.rows() != b.rows() || a.cols() != b.cols() ||
          a.cells().size() != b.cells().size()) {
        return false;
      }
      for (std::size_t i = 0; i < a.cells().size(); ++i) {
        if (!sameValue(a.cells()[i], b.cells()[i])) return false;
      }
      return true;
    case rt::Kind::Struct:
      if (a.fields().size() != b.fields().size()) return false;
      for (std::size_t i = 0; i < a.fields().size(); ++i) {
        if (a.fields()[i].first != b.fields()[i].first ||
            !sameValue(a.fields()[i].second, b.fields()[i].second)) {
          return false;
        }
      }
      return true;
  }
  return false;
}

// The file past its 128-byte header, which holds the time it was written.
std::string bodyOf(const std::filesystem::path& path) {
  const std::string bytes = fuzzing::readWholeFile(path);
  return bytes.size() > 128 ? bytes.substr(128) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::filesystem::path input =
      fuzzing::writeScratchFile("input.mat", data, size);
  rt::Variables loaded;
  try {
    loaded = rt::load(input.string(), {});
  } catch (const rt::RuntimeError&) {
    return 0;
  }

  if (!loaded.empty()) {
    const std::string& name = loaded.back().first;
    rt::Variables named;
    try {
      named = rt::load(input.string(), {name});
    } catch (const rt::RuntimeError& e) {
      FUZZ_CHECK(false, "the file loads whole but not by name: %s", e.what());
    }
    std::size_t k = 0;
    for (const auto& [n, value] : loaded) {
      if (n != name) continue;
      FUZZ_CHECK(k < named.size() && named[k].first == n &&
                     sameValue(named[k].second, value),
                 "variable %s loads otherwise by name", n.c_str());
      ++k;
    }
    FUZZ_CHECK(k == named.size(), "%zu variables named %s, %zu by name", k,
               name.c_str(), named.size());
  }

  const std::filesystem::path first = fuzzing::freshScratchPath("first.mat");
  try {
    rt::save(first.string(), loaded);
  } catch (const rt::RuntimeError& e) {
    FUZZ_CHECK(false, "what loaded cannot be saved: %s", e.what());
  }
  rt::Variables again;
  try {
    again = rt::load(first.string(), {});
  } catch (const rt::RuntimeError& e) {
    FUZZ_CHECK(false, "the saved file cannot be loaded: %s", e.what());
  }
  FUZZ_CHECK(again.size() == loaded.size(), "%zu variables saved, %zu loaded",
             loaded.size(), again.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    FUZZ_CHECK(again[i].first == loaded[i].first &&
                   sameValue(again[i].second, loaded[i].second),
               "variable %s changes on save and load: %s becomes %s",
               loaded[i].first.c_str(), rt::describe(loaded[i].second).c_str(),
               rt::describe(again[i].second).c_str());
  }

  const std::filesystem::path second = fuzzing::freshScratchPath("second.mat");
  rt::save(second.string(), again);
  FUZZ_CHECK(bodyOf(first) == bodyOf(second),
             "saving the loaded file again gives another file");
  return 0;
}
