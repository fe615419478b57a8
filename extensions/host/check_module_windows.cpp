// check_module_windows MODULE.dll: the module DLL exports mexFunction and
// nothing else, and its string table holds entry 100 "MATLAB R11 native"
// and entry 101 "not inlined", as LoadStringW reads them. Exit status 0
// when both hold, 1 otherwise (the reason on standard error).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The names in the export directory of a module mapped as an image.
std::vector<std::string> exportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (dir.VirtualAddress == 0) return names;
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
  }
  // Exports by ordinal only would have no name; they count too.
  if (exports->NumberOfFunctions > exports->NumberOfNames) names.emplace_back("#ordinal");
  return names;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_module_windows MODULE.dll\n");
    return 2;
  }
  // Mapped as an image without binding its imports: the host runtime's
  // libmx.dll and libmex.dll need not be at hand.
  HMODULE module = LoadLibraryExW(argv[1], nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load the module (error %lu)\n", GetLastError());
    return 1;
  }
  int failures = 0;
  const std::vector<std::string> names = exportedNames(module);
  if (names != std::vector<std::string>{"mexFunction"}) {
    std::fprintf(stderr, "exports are not mexFunction alone:");
    for (const std::string& name : names) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    ++failures;
  }
  const struct {
    UINT id;
    const wchar_t* text;
  } entries[] = {{100, L"MATLAB R11 native"}, {101, L"not inlined"}};
  for (const auto& entry : entries) {
    wchar_t buffer[64] = {};
    const int n = LoadStringW(module, entry.id, buffer, 64);
    if (n <= 0 || std::wstring(buffer, n) != entry.text) {
      std::fprintf(stderr, "string table entry %u is missing or wrong\n", entry.id);
      ++failures;
    }
  }
  if (failures == 0) std::printf("exports mexFunction only, string table present\n");
  return failures == 0 ? 0 : 1;
}
