/*
 * Appends the steps and HTTP exchanges of a run to one text file, which is opened and closed again
 * for each record. Whether file_ is empty is the whole on/off state: the constructor fills it,
 * append() clears it on the first failure, and the recording methods return at once while it is
 * empty. URLs, headers, notes and failure texts go through withoutCredentials() before append();
 * step names and bodies are appended as given.
 */
#include "common/run_trace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include "common/environment.h"
#include "soap/url_credentials.h"

namespace remcalc {
namespace {

constexpr std::string_view kRemoved = soap::kRemovedCredentials;

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `prefix` must already be in lower case, since only `text` is folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != prefix[i]) return false;
  return true;
}

// The time as 20261221T014500.123Z (for file names) or
// 2026-12-21 01:45:00.123 UTC (for reading).
std::string utcTime(bool compact) {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  // Flooring to the day leaves now - day in [0, 24 h), so no time field is negative and each fits
  // its width in the format.
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{now - day};
  char text[48];
  std::snprintf(text, sizeof text,
                compact ? "%04d%02u%02uT%02d%02d%02d.%03dZ"
                        : "%04d-%02u-%02u %02d:%02d:%02d.%03d UTC",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

std::uint64_t randomBits() {
  std::random_device device;
  std::uint64_t bits = (std::uint64_t{device()} << 32) ^ device();
  // Mixed with the clock and an address, should the device be a poor one.
  bits ^= static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // The multiplication carries the varying low bits of the address into the upper half as well.
  bits ^= reinterpret_cast<std::uintptr_t>(&device) * 0x9E3779B97F4A7C15ull;
  return bits;
}

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

}  // namespace

std::string withoutCredentials(std::string_view text) {
  static constexpr std::string_view kSecretHeaders[] = {
      "authorization:", "proxy-authorization:", "cookie:", "set-cookie:"};
  std::string out;
  out.reserve(text.size());
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    // The newline counts as part of its line; a last line without one ends at the end of the text.
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd;
    bool secret = false;
    for (std::string_view name : kSecretHeaders) {
      if (startsWithNoCase(line, name)) {
        // The name is copied from the input to keep its case, and the line's own ending is put
        // back so that the next header does not join this one: "set-cookie: s=1\n" becomes
        // "set-cookie: <removed>\n".
        out.append(line.substr(0, name.size()));
        out += ' ';
        out += kRemoved;
        if (line.ends_with("\r\n")) out += "\r\n";
        else if (line.ends_with('\n')) out += '\n';
        secret = true;
        break;
      }
    }
    if (secret) continue;
    out += soap::withoutUrlCredentials(line);
  }
  return out;
}

RunTrace::RunTrace(const std::filesystem::path& directory) {
  if (directory.empty()) return;
  try {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) return;
    for (int attempt = 0; attempt < 8 && file_.empty(); ++attempt) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "%016llx",
                    static_cast<unsigned long long>(randomBits()));
      std::filesystem::path candidate =
          directory / ("remcalc-" + utcTime(true) + "-" + suffix + ".txt");
      // A name is taken only if the check itself succeeded. After eight unusable names file_ stays
      // empty, which leaves the trace off.
      if (!std::filesystem::exists(candidate, error) && !error)
        file_ = candidate;
    }
  } catch (...) {
    // An optional feature: whatever goes wrong turns it off.
    file_.clear();
    return;
  }
  // This first write creates the file; if it fails, append() clears file_ and the trace is off
  // from the start.
  append("remcalc trace, started " + utcTime(false) + "\n");
}

RunTrace RunTrace::fromEnvironment() {
  try {
    return RunTrace(environmentPath("REMCALC_TRACE"));
  } catch (...) {
    return RunTrace();
  }
}

void RunTrace::append(std::string_view text) {
  if (file_.empty()) return;
  try {
    // Binary mode keeps the line ends of headers and bodies as they were on Windows too.
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed by hand so that a failed flush shows in the stream state tested next; the destructor
    // would hide it.
    out.close();
    if (!out) file_.clear();
  } catch (...) {
    file_.clear();
  }
}

void RunTrace::step(std::string_view what) {
  if (!on()) return;
  const Clock::time_point now = Clock::now();
  const double total = std::chrono::duration<double>(now - start_).count();
  // Taken before last_ moves on. For steps ending 2 s and 5.5 s after the start, the second record
  // shows 5.500 s in brackets and 3.500 s in parentheses.
  const double own = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  char head[32];
  std::snprintf(head, sizeof head, "[%10.3f s] ", total);
  append(head + std::string(what) + " (" + seconds(own) + ")\n");
}

void RunTrace::note(std::string_view text) {
  if (!on()) return;
  append(withoutCredentials(text) + "\n");
}

void RunTrace::request(std::string_view method, std::string_view url,
                       std::string_view headers, std::string_view body) {
  if (!on()) return;
  append("\n--- " + std::string(method) + " " + withoutCredentials(url) +
         "\n" + withoutCredentials(headers) + "\n");
  // An empty request body gets no end marker, whereas response() writes one even after an empty
  // body.
  if (body.empty()) return;
  append(body);
  append("\n--- end of request body\n");
}

void RunTrace::response(const soap::HttpResponse& response, double s) {
  if (!on()) return;
  append("\n--- response after " + seconds(s) + "\n" +
         withoutCredentials(response.headers) + "\n");
  append(response.body);
  append("\n--- end of response body\n\n");
}

void RunTrace::failure(std::string_view what, double s) {
  if (!on()) return;
  // An error text can quote the URL, so it is filtered like one.
  append("\n--- no response after " + seconds(s) + ": " +
         withoutCredentials(what) + "\n\n");
}

}  // namespace remcalc
