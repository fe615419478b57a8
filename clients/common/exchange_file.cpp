#include "common/exchange_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/codepage.h"
#include "common/file_system.h"

namespace remcalc {

namespace {

// The block a reader starts with.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

LineReader::LineReader(const std::filesystem::path& path, ErrorState& errors)
    : errors_(errors) {
  file_ = openFile(path, FileMode::read);
  if (file_ == nullptr) {
    errors_.record(ErrorCode::fileNotOpen,
                   "cannot open \"" + pathText(path) + "\" for reading");
    exhausted_ = true;
  } else {
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (!sizeError) fileBytes_ = size;
  }
}

LineReader::~LineReader() { close(); }

std::uint64_t LineReader::linesLeftBound() const {
  if (file_ == nullptr || exhausted_) return 0;
  const std::uint64_t unread = fileBytes_ > readBytes_ ? fileBytes_ - readBytes_ : 0;
  return unread + (end_ - begin_);
}

void LineReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  block_.reset();
  capacity_ = begin_ = end_ = 0;
}

bool LineReader::refill() {
  if (atEof_) return false;
  if (begin_ > 0) {
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    const std::size_t grown = capacity_ == 0 ? kBlockBytes : 2 * capacity_;
    auto bigger = std::make_unique<char[]>(grown);
    if (end_ > 0) std::memcpy(bigger.get(), block_.get(), end_);
    block_ = std::move(bigger);
    capacity_ = grown;
  }
  const std::size_t got =
      std::fread(block_.get() + end_, 1, capacity_ - end_, file_);
  end_ += got;
  readBytes_ += got;
  if (got == 0) atEof_ = true;
  return got > 0;
}

bool LineReader::readLine(std::string_view& line) {
  if (file_ == nullptr || exhausted_ || (begin_ == end_ && !refill())) {
    exhausted_ = true;
    errors_.record(file_ != nullptr ? ErrorCode::inputPastEnd
                                    : ErrorCode::fileNotOpen,
                   "input past end of file");
    return false;
  }
  // Invariant: bytes [begin_, end_) are unread and at least one is there;
  // the first `clean` of them hold no line end.
  std::size_t clean = 0;
  while (true) {
    const char* data = block_.get();
    std::size_t i = begin_ + clean;
    while (i < end_ && data[i] != '\r' && data[i] != '\n') ++i;
    if (i < end_) {
      // A CR at the very end of the block needs the next byte to tell
      // whether an LF belongs to it.
      if (data[i] == '\r' && i + 1 == end_ && !atEof_) {
        const std::size_t offset = i - begin_;
        refill();
        i = begin_ + offset;
        data = block_.get();
      }
      line = std::string_view(data + begin_, i - begin_);
      std::size_t next = i + 1;
      if (data[i] == '\r' && next < end_ && data[next] == '\n') ++next;
      begin_ = next;
      return true;
    }
    clean = i - begin_;
    if (!refill()) {
      // The last line ends at the end of the file.
      line = std::string_view(block_.get() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
  }
}

bool LineReader::readLine(std::string& line) {
  std::string_view view;
  if (!readLine(view)) return false;
  line.assign(view.data(), view.size());
  return true;
}

LineWriter::LineWriter(const std::filesystem::path& path, ErrorState& errors)
    : errors_(errors) {
  file_ = openFile(path, FileMode::write);
  if (file_ == nullptr) {
    errors_.record(ErrorCode::fileNotOpen,
                   "cannot open \"" + pathText(path) + "\" for writing");
  } else {
    pending_ = std::make_unique<char[]>(kPendingBytes);
  }
}

LineWriter::~LineWriter() { close(); }

void LineWriter::writeLine(std::string_view text) {
  if (file_ == nullptr) return;
  if (used_ + text.size() + 2 > kPendingBytes) flush();
  if (text.size() + 2 > kPendingBytes) {
    // Longer than the buffer: straight to the file.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
      errors_.record(ErrorCode::fileNotOpen, "cannot finish writing a file");
    writeLine(std::string_view());
    return;
  }
  if (!text.empty()) std::memcpy(pending_.get() + used_, text.data(), text.size());
  used_ += text.size();
  pending_[used_++] = '\r';
  pending_[used_++] = '\n';
}

void LineWriter::flush() {
  if (used_ == 0) return;
  if (std::fwrite(pending_.get(), 1, used_, file_) != used_) {
    errors_.record(ErrorCode::fileNotOpen, "cannot finish writing a file");
  }
  used_ = 0;
}

void LineWriter::close() {
  if (file_ == nullptr) return;
  flush();
  if (std::fclose(file_) != 0) {
    errors_.record(ErrorCode::fileNotOpen, "cannot finish writing a file");
  }
  file_ = nullptr;
  pending_.reset();
}

void TemporalInput::textLine(std::string& target) {
  std::string line;
  if (reader_.readLine(line)) target = codePage_.toUtf8(line);
}

void TemporalInput::valueLine(double& target) {
  reader_.readLine(shared_.lineBuffer);
  if (auto value = numbers_.textToDouble(shared_.lineBuffer)) {
    target = *value;
  } else {
    errors_.record(ErrorCode::typeMismatch, "type mismatch");
  }
}

void TemporalInput::vectorBlock(std::vector<double>& target,
                                std::string_view name) {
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
  // Sized afresh, the vector's room is taken at once and each element is
  // written once, in order: a zero-fill first would touch every page twice.
  // Where it could not be sized, the elements it already has are written
  // and the rest of the lines are still read.
  // A count the file can fill (every value line takes a byte at least) is
  // sized whatever its length; one it cannot is filled from the last line
  // and sized only up to the short-file limit.
  bool fresh = false;
  const bool fileHoldsIt =
      static_cast<std::uint64_t>(n) <= reader_.linesLeftBound();
  if (!fileHoldsIt && n > kShortFileVectorElements) {
    errors_.record(ErrorCode::outOfMemory, "out of memory");
  } else {
    try {
      std::vector<double> room;
      room.reserve(static_cast<std::size_t>(n));
      target.swap(room);
      fresh = true;
    } catch (const std::bad_alloc&) {
      errors_.record(ErrorCode::outOfMemory, "out of memory");
      if (lostInput_.empty()) {
        lostInput_ = "Not enough memory for the " + std::to_string(n) +
                     " values of the vector " +
                     (name.empty() ? std::string("block") : std::string(name)) +
                     " read from TEMPORAL; the call was not made";
      }
    }
  }
  const std::size_t count = static_cast<std::size_t>(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (reader_.exhausted()) {
      // Every further read fails and leaves the buffer alone, so each of
      // the remaining iterations converts the same line into the next
      // element: do it once for all of them.
      reader_.readLine(shared_.lineBuffer);  // records the failed read
      std::optional<double> value = numbers_.textToDouble(shared_.lineBuffer);
      if (fresh) {
        target.resize(count, value.value_or(0.0));
      } else if (value && at < std::min(target.size(), count)) {
        std::fill(target.begin() + i,
                  target.begin() + static_cast<std::ptrdiff_t>(
                                       std::min(target.size(), count)),
                  *value);
      }
      return;
    }
    reader_.readLine(shared_.lineBuffer);
    std::optional<double> value = numbers_.textToDouble(shared_.lineBuffer);
    if (fresh) {
      target.push_back(value.value_or(0.0));  // within the reserved room
      if (!value) errors_.record(ErrorCode::typeMismatch, "type mismatch");
    } else if (!value) {
      errors_.record(ErrorCode::typeMismatch, "type mismatch");
    } else if (at < target.size()) {
      target[at] = *value;
    } else {
      errors_.record(ErrorCode::subscriptOutOfRange, "subscript out of range");
    }
  }
}

}  // namespace remcalc
