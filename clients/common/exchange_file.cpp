#include "common/exchange_file.h"

#include <algorithm>
#include <new>

#include "common/codepage.h"

namespace remcalc {

LineReader::LineReader(const std::filesystem::path& path, ErrorState& errors)
    : errors_(errors) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    errors_.record(ErrorCode::fileNotOpen,
                   "cannot open \"" + path.string() + "\" for reading");
    exhausted_ = true;
  }
}

LineReader::~LineReader() { close(); }

void LineReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool LineReader::readLine(std::string& line) {
  int c = file_ != nullptr && !exhausted_ ? std::getc(file_) : EOF;
  if (c == EOF) {
    exhausted_ = true;
    errors_.record(file_ != nullptr ? ErrorCode::inputPastEnd
                                    : ErrorCode::fileNotOpen,
                   "input past end of file");
    return false;
  }
  std::string text;
  while (c != EOF && c != '\r' && c != '\n') {
    text += static_cast<char>(c);
    c = std::getc(file_);
  }
  if (c == '\r') {
    int next = std::getc(file_);
    if (next != '\n' && next != EOF) std::ungetc(next, file_);
  }
  line = std::move(text);
  return true;
}

LineWriter::LineWriter(const std::filesystem::path& path, ErrorState& errors)
    : errors_(errors) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    errors_.record(ErrorCode::fileNotOpen,
                   "cannot open \"" + path.string() + "\" for writing");
  }
}

LineWriter::~LineWriter() { close(); }

void LineWriter::writeLine(const std::string& text) {
  if (file_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fwrite("\r\n", 1, 2, file_);
}

void LineWriter::close() {
  if (file_ != nullptr && std::fclose(file_) != 0) {
    errors_.record(ErrorCode::fileNotOpen, "cannot finish writing a file");
  }
  file_ = nullptr;
}

void TemporalInput::textLine(std::string& target) {
  std::string line;
  if (reader_.readLine(line)) target = windows1252ToUtf8(line);
}

void TemporalInput::valueLine(double& target) {
  reader_.readLine(shared_.lineBuffer);
  if (auto value = numbers_.textToDouble(shared_.lineBuffer)) {
    target = *value;
  } else {
    errors_.record(ErrorCode::typeMismatch, "type mismatch");
  }
}

void TemporalInput::vectorBlock(std::vector<double>& target) {
  reader_.readLine(shared_.lineBuffer);
  if (auto count = numbers_.textToInteger(shared_.lineBuffer)) {
    shared_.count = *count;
  } else {
    errors_.record(ErrorCode::typeMismatch, "type mismatch");
  }
  const std::int32_t n = shared_.count;
  if (n < 1) {
    errors_.record(ErrorCode::subscriptOutOfRange, "subscript out of range");
    return;
  }
  if (n > kMaxVectorElements) {
    errors_.record(ErrorCode::outOfMemory, "out of memory");
  } else {
    try {
      target.assign(static_cast<std::size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
      errors_.record(ErrorCode::outOfMemory, "out of memory");
    }
  }
  for (std::int32_t i = 0; i < n; ++i) {
    if (reader_.exhausted()) {
      // Every further read fails and leaves the buffer alone, so each of
      // the remaining iterations converts the same line into the next
      // element: do it once for all of them.
      reader_.readLine(shared_.lineBuffer);  // records the failed read
      std::optional<double> value = numbers_.textToDouble(shared_.lineBuffer);
      std::size_t last = std::min(target.size(), static_cast<std::size_t>(n));
      if (value && static_cast<std::size_t>(i) < last) {
        std::fill(target.begin() + i, target.begin() + last, *value);
      }
      return;
    }
    reader_.readLine(shared_.lineBuffer);
    std::optional<double> value = numbers_.textToDouble(shared_.lineBuffer);
    if (!value) {
      errors_.record(ErrorCode::typeMismatch, "type mismatch");
    } else if (static_cast<std::size_t>(i) < target.size()) {
      target[static_cast<std::size_t>(i)] = *value;
    } else {
      errors_.record(ErrorCode::subscriptOutOfRange, "subscript out of range");
    }
  }
}

}  // namespace remcalc
