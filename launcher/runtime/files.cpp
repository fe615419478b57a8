// Text files, the working directory and running programs.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "file_text.h"
#include "paths.h"
#include "process.h"
#include "runtime.h"
#include "runtime_internal.h"
#include "working_dir.h"

namespace rt {

// Keeps a table of C streams under small numeric identifiers, reads lines and writes formatted
// text through them, and also changes directory and starts programs. fopen enters a stream, fgetl
// and fprintf look it up with fileFor, and fclose or closeAllFiles takes it out. fopen opens
// streams as binary, so line ends are converted here, on the bytes as they stand on disk. fprintf
// renders its whole output first, then encodes, converts and writes it. pwd and cd share a set of
// directory names that need no path conversion.
std::string nativePath(std::string_view path) { return sys::nativePath(path); }

namespace detail {

// The dot is searched only after the last separator, so a dot in a directory name does not count
// as an extension. The name data becomes data.mat, while data.txt stays as it is.
std::string matFileName(std::string_view name) {
  std::string p = nativePath(name);
  std::size_t slash = p.find_last_of(sys::kSeparators);
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (p.find('.', base) == std::string::npos) p += ".mat";
  return p;
}

// Does not check the upper bound itself; numberAsText passes at most 0x10FFFF. For example, 0xE9
// takes the two-byte branch and gives C3 A9.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // 0x20AC gives E2 82 AC: the top four bits go into the lead byte, then six bits into each byte
    // that follows.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace detail

// --- text files ---------------------------------------------------------------

namespace {

// The stream is a plain pointer, so erasing an entry does not close it; std::fclose has to come
// first.
struct OpenFile {
  std::FILE* stream = nullptr;
  bool text = false;  // "t" in the mode: CR LF on disk, LF in the program
  bool owned = true;  // false for stdout and stderr
};

std::map<int, OpenFile>& openFiles() {
  static std::map<int, OpenFile> files = [] {
    std::map<int, OpenFile> f;
    // Entries 1 and 2 are not owned, so fclose refuses them and closeAllFiles leaves them in the
    // table.
    f[1] = {stdout, false, false};
    f[2] = {stderr, false, false};
    return f;
  }();
  return files;
}

const char kInvalidFid[] =
    "Invalid file identifier.  Use fopen to generate a valid file identifier.";

// Throws for an identifier that is not in the table, including the -1 of a failed fopen. The
// whole-number test keeps 3.5 from being cut to 3 and reaching another file. The reference holds
// until the entry is erased.
OpenFile& fileFor(double fid) {
  auto& files = openFiles();
  if (std::isfinite(fid) && fid == std::floor(fid)) {
    auto it = files.find(static_cast<int>(fid));
    if (it != files.end()) return it->second;
  }
  throw RuntimeError(kInvalidFid);
}

}  // namespace

// Reports an unknown mode or a failed open by returning -1, not by throwing.
double fopen(std::string_view name, std::string_view mode) {
  // The C mode without the text/binary letter; "t" is handled here.
  std::string cmode;
  bool text = false;
  // The letters t and b are taken out wherever they stand, so "w+t" and "wt+" both leave "w+". A
  // mode of "t" alone leaves nothing and falls back to "r" below.
  for (char c : mode) {
    if (c == 't') {
      text = true;
    } else if (c != 'b') {
      cmode += c;
    }
  }
  if (cmode.empty()) cmode.push_back('r');
  static const char* const kModes[] = {"r", "w", "a", "r+", "w+", "a+"};
  bool known = false;
  for (const char* m : kModes) known = known || cmode == m;
  if (!known) return -1;
  // Binary mode keeps the C library from converting line ends too; on Windows the CR LF made by
  // fprintf would otherwise reach the disk as CR CR LF.
  cmode += 'b';
  std::FILE* f = sys::openFile(nativePath(name), cmode.c_str());
  if (!f) return -1;
  auto& files = openFiles();
  // Takes the lowest free number from 3 up: with 3 and 5 open the next is 4. The number of a
  // closed file is therefore given out again.
  int fid = 3;
  while (files.count(fid)) ++fid;
  files[fid] = {f, text, true};
  return fid;
}

// An empty line gives an empty text; the number -1 comes back only when no byte was left to read.
// A last line without a line feed is still returned.
Value fgetl(double fid) {
  OpenFile& file = fileFor(fid);
  std::string line;
  bool any = false;
  // Must be an int, so that EOF stays distinct from the byte 0xFF.
  int c;
  while ((c = std::fgetc(file.stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return Value(-1.0);
  // Only a CR directly before the line feed is dropped: "a\r\n" gives "a", but "b\rc\n" keeps its
  // CR.
  if (file.text && c == '\n' && !line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return Value(sys::textFromFile(line));
}

namespace {

// One argument element as the format consumes it.
struct Item {
  bool isText = false;
  std::string text;
  double number = 0;
};

// A text becomes one item and a numeric array one item for each element, so "a" and [1 2] give
// three. Empty texts and empty arrays give none and fill no conversion.
std::vector<Item> flatten(const std::vector<Value>& args) {
  std::vector<Item> items;
  for (const Value& v : args) {
    if (v.isText()) {
      if (!v.text().empty()) items.push_back({true, v.text(), 0});
    } else if (v.isReal()) {
      for (double d : v.reals()) items.push_back({false, {}, d});
    } else if (v.isCell()) {
      throw RuntimeError(
          "Function 'fprintf' is not defined for values of class 'cell'.");
    } else {
      throw RuntimeError("fprintf: this value cannot be printed.");
    }
  }
  return items;
}

// The directive comes without its conversion letter, so that a length modifier can go between
// them: "%5" with d and 3 is printed through "%5lld".
std::string formatNumber(const std::string& directive, char conv, double d) {
  char buf[512];
  std::string fmt = directive;
  switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
      if (conv == 'c' && d >= 0 && d < 256 && d == std::floor(d)) {
        fmt += 'c';
        std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<int>(d));
      } else if (std::isfinite(d) && d == std::floor(d) &&
                 std::fabs(d) < 9.2e18) {
        // The limit of 9.2e18 lies just under 2^63, about 9.223e18, so the cast to long long stays
        // in range.
        fmt += "ll";
        fmt += conv == 'i' || conv == 'c' ? 'd' : conv;
        std::snprintf(buf, sizeof buf, fmt.c_str(),
                      static_cast<long long>(d));
      } else {
        // A non-integer under an integer conversion prints as %e.
        fmt += 'e';
        std::snprintf(buf, sizeof buf, fmt.c_str(), d);
      }
      break;
    default:
      fmt += conv;
      std::snprintf(buf, sizeof buf, fmt.c_str(), d);
      break;
  }
  return buf;
}

std::string formatText(const std::string& directive, const std::string& s) {
  std::string fmt = directive + 's';
  // The first call only measures, so the text may have any length; the second one writes.
  int n = std::snprintf(nullptr, 0, fmt.c_str(), s.c_str());
  std::string out(static_cast<std::size_t>(n < 0 ? 0 : n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt.c_str(), s.c_str());
  return out;
}

// A number under %s or %c: a whole number is the character of that code,
// anything else prints as %e, as the host runtime does.
std::string numberAsText(double d) {
  // 72 gives "H", while 2.5 and -1 fall through to %e.
  if (std::isfinite(d) && d == std::floor(d) && d >= 0 && d <= 0x10FFFF) {
    std::string out;
    detail::appendUtf8(out, static_cast<std::uint32_t>(d));
    return out;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%e", d);
  return buf;
}

// Expands the escapes of the format once.
std::string unescape(std::string_view f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '\\' || i + 1 == f.size()) {
      out += f[i];
      continue;
    }
    // Steps onto the escaped character, so a doubled backslash before n gives one backslash and
    // the letter n, not a line feed.
    char e = f[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += e; break;
    }
  }
  return out;
}

// Runs the format again until the items are used up: "%d," with 1, 2 and 3 gives "1,2,3,". Escapes
// are expanded in the format alone, so backslashes in arguments stay.
std::string render(std::string_view format, const std::vector<Value>& args) {
  const std::string f = unescape(format);
  std::vector<Item> items = flatten(args);
  std::size_t next = 0;
  std::string out;
  while (true) {
    bool consumed = false;
    bool conversions = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] != '%') {
        out += f[i];
        continue;
      }
      if (i + 1 < f.size() && f[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      // j passes the flags, width and precision and stops at the conversion letter: for "%-8.3f"
      // the directive is "%-8.3" and the letter f.
      std::size_t j = i + 1;
      while (j < f.size() && std::strchr("-+ #0", f[j])) ++j;
      while (j < f.size() && (std::isdigit(static_cast<unsigned char>(f[j])) ||
                              f[j] == '.')) {
        ++j;
      }
      if (j >= f.size() || !std::strchr("diuoxXfFeEgGcs", f[j])) {
        out += f.substr(i, j - i);  // not a conversion: printed as it is
        // The loop's own step then lands on the character at j, which is handled as if it stood
        // alone.
        i = j - 1;
        continue;
      }
      conversions = true;
      std::string directive = f.substr(i, j - i);
      char conv = f[j];
      i = j;
      // With no items at all a conversion prints nothing and the text around it stays, so "a%db"
      // gives "ab".
      if (next >= items.size()) {
        // Out of arguments: the output stops at the first conversion left
        // unfilled (unless no argument was ever given).
        if (!items.empty() || consumed) return out;
        if (conv == 's' || conv == 'c') continue;
        continue;
      }
      const Item& it = items[next++];
      consumed = true;
      if (conv == 's' || conv == 'c') {
        out += formatText(directive, it.isText ? it.text : numberAsText(it.number));
      } else if (it.isText) {
        // A text under a numeric conversion prints as text.
        out += formatText(directive, it.text);
      } else {
        out += formatNumber(directive, conv, it.number);
      }
    }
    // A format without conversions uses up no item, so repeating it would never end; it is printed
    // once even if items are left.
    if (!conversions || next >= items.size()) return out;
  }
}

}  // namespace

// The identifier is checked before anything is rendered. The result counts the bytes written after
// conversion, so "x" and a line feed count 3 in text mode.
int fprintf(double fid, std::string_view format,
            const std::vector<Value>& args) {
  OpenFile& file = fileFor(fid);
  std::string out = render(format, args);
  // The console takes the runtime's UTF-8 (useUtf8Console); files take the
  // host's code page.
  if (file.owned) out = sys::textForFile(out);
  if (file.text) {
    std::string crlf;
    crlf.reserve(out.size() + out.size() / 16);
    for (char c : out) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    out.swap(crlf);
  }
  std::size_t written = std::fwrite(out.data(), 1, out.size(), file.stream);
  if (!file.owned) std::fflush(file.stream);
  return static_cast<int>(written);
}

int fclose(double fid) {
  auto& files = openFiles();
  if (!std::isfinite(fid) || fid != std::floor(fid)) return -1;
  auto it = files.find(static_cast<int>(fid));
  if (it == files.end() || !it->second.owned) return -1;
  int rc = std::fclose(it->second.stream);
  // The entry goes even when std::fclose reports a failure, because the stream cannot be used
  // after that call either way.
  files.erase(it);
  return rc == 0 ? 0 : -1;
}

void detail::closeAllFiles() {
  auto& files = openFiles();
  for (auto it = files.begin(); it != files.end();) {
    if (it->second.owned) {
      std::fclose(it->second.stream);
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = files.erase(it);
    } else {
      ++it;
    }
  }
}

// --- directories and programs ---------------------------------------------------

namespace {

// The directories pwd() has reported. Such a text is already the system's
// own name of a directory, so cd() uses it exactly as it is: on POSIX a
// backslash in it is part of a directory's name, never a separator.
std::set<std::string>& reportedDirectories() {
  static std::set<std::string> dirs;
  return dirs;
}

}  // namespace

void cd(std::string_view dir) {
  std::string text(dir);
  const bool reported = reportedDirectories().count(text) != 0;
  if (!sys::changeDirectory(reported ? text : nativePath(dir))) {
    throw RuntimeError("Cannot CD to " + text +
                       " (Name is nonexistent or not a directory).");
  }
}

std::string pwd() {
  std::string why;
  std::string dir = sys::currentDirectory(why);
  if (dir.empty()) throw RuntimeError("pwd: " + why);
  // Stored only after the check for an empty result, so that a later cd with this exact text skips
  // nativePath.
  reportedDirectories().insert(dir);
  return dir;
}

int runProgram(std::string_view path) {
  return sys::runAndWait(nativePath(path));
}

}  // namespace rt
