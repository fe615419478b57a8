// resource_check REPORT VERSION FILE...
// Checks the Windows resources of shipped files: each FILE carries a
// VERSIONINFO whose FileVersion and ProductVersion are VERSION (and whose
// fixed part holds the same numbers), and each program (.exe) carries the
// application manifest Windows reads when it starts it (resource 1 of type
// RT_MANIFEST), declaring the supported Windows versions, long path
// awareness, DPI awareness and the invoker's privileges. Writes one line
// per problem to REPORT and exits 1 if there is any, 0 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// With length -1 the first call counts the terminator too: L"1.2.3" gives 6, hence a string of 5.
// The second call writes all 6, the last onto the string's own terminator. A failed conversion
// gives an empty string.
std::string narrow(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
  if (n > 1) {
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), n, nullptr,
                        nullptr);
  }
  return out;
}

// Looks only in the string table 040904B0, so a value filed under another table comes back empty,
// as a missing one does. VerQueryValueW points into info, and the return copies the text out.
std::wstring versionString(const std::vector<unsigned char>& info,
                           const wchar_t* name) {
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
    return {};
  return static_cast<const wchar_t*>(value);
}

void checkVersion(const std::wstring& file, const std::wstring& version,
                  std::vector<std::string>& problems) {
  const std::string name = narrow(file);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  std::vector<unsigned char> info(size);
  // The size is tested first, so GetFileVersionInfoW never gets an empty buffer.
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, info.data())) {
    problems.push_back(name + ": no version resource");
    return;
  }
  for (const wchar_t* field : {L"FileVersion", L"ProductVersion"}) {
    const std::wstring value = versionString(info, field);
    if (value != version) {
      problems.push_back(name + ": " + narrow(field) + " is \"" +
                         narrow(value) + "\"");
    }
  }
  if (versionString(info, L"ProductName").empty())
    problems.push_back(name + ": no ProductName");
  void* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\", &fixed, &length) ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    problems.push_back(name + ": no fixed version information");
    return;
  }
  const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  wchar_t dotted[64];
  // Each 32-bit field packs two numbers, high word first: 0x00010002 and 0x00030000 give "1.2.3".
  // The low word of dwFileVersionLS is left out, so VERSION needs exactly three parts, without
  // leading zeros, to match.
  swprintf(dotted, 64, L"%u.%u.%u", HIWORD(numbers->dwFileVersionMS),
           LOWORD(numbers->dwFileVersionMS), HIWORD(numbers->dwFileVersionLS));
  if (version != dotted)
    problems.push_back(name + ": fixed file version " + narrow(dotted));
}

void checkManifest(const std::wstring& file, std::vector<std::string>& problems) {
  const std::string name = narrow(file);
  // Mapped as data, the file runs no code and its imports are not resolved.
  HMODULE image = LoadLibraryExW(
      file.c_str(), nullptr,
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) {
    problems.push_back(name + ": cannot be opened for its resources");
    return;
  }
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (text == nullptr) {
    problems.push_back(name + ": no application manifest");
  } else {
    // The size comes from the resource, which need not end in a terminator. The text lies in the
    // mapped image, so it is used before FreeLibrary.
    const std::string manifest(text, SizeofResource(image, found));
    for (const char* needed :
         {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          ">true</longPathAware>", ">true</dpiAware>",
          "level=\"asInvoker\""}) {
      // The spelling must match to the character: level='asInvoker' in single quotes is reported
      // as lacking.
      if (manifest.find(needed) == std::string::npos)
        problems.push_back(name + ": the manifest lacks " + needed);
    }
  }
  FreeLibrary(image);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Status 2 means the check could not report, for want of arguments or of a writable REPORT, and
  // stays apart from 1 for problems found.
  if (argc < 4) return 2;
  std::vector<std::string> problems;
  const std::wstring version = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::wstring file = argv[i];
    checkVersion(file, version, problems);
    // The length test keeps the subtraction from wrapping on short names; for "A.EXE" the
    // comparison starts at index 1.
    if (file.size() > 4 && _wcsicmp(file.c_str() + file.size() - 4, L".exe") == 0)
      checkManifest(file, problems);
  }
  std::FILE* report = _wfopen(argv[1], L"wb");
  if (report == nullptr) return 2;
  for (const std::string& problem : problems)
    std::fprintf(report, "%s\n", problem.c_str());
  std::fclose(report);
  return problems.empty() ? 0 : 1;
}
