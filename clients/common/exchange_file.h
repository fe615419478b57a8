// The exchange files TXT.txt, TEMPORAL and end.txt, and the units of
// TEMPORAL.
//
// The files are single-byte text (Windows-1252). Lines are written with
// CR LF. On reading, a line ends at a CR (an LF right after it is skipped),
// at a lone LF, or at the end of the file; a line is read only if at least
// one byte is left, so a file ending in a line end has no empty last line.
//
// Every operation here follows the run's error policy: a failure is recorded
// in the ErrorState and the target keeps its previous value; nothing throws.
#ifndef OROVELA_CLIENTS_COMMON_EXCHANGE_FILE_H_
#define OROVELA_CLIENTS_COMMON_EXCHANGE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/error_state.h"
#include "common/number_forms.h"

namespace remcalc {

// A vector block's count has no fixed limit: a vector the file holds is
// sized to its count, however long, since its value lines are all there.
// A count beyond the lines the file has left can only be filled by
// repeating the last line; it sizes a vector of up to this many elements
// (2^24 doubles, 128 MiB) and fails beyond it as an allocation would, so a
// short file with an absurd count costs nothing.
inline constexpr std::int32_t kShortFileVectorElements = 1 << 24;

// Reads lines of one file. Opened by the constructor; a file that cannot be
// opened reads nothing. The file is read in large blocks and lines are cut
// out of the block in place, so a line costs no allocation of its own; a
// line longer than a block grows the block to hold it.
class LineReader {
 public:
  LineReader(const std::filesystem::path& path, ErrorState& errors);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Stores the next line, without its line end, into `line`. At the end of
  // the file (or with no open file) records the failure, leaves `line` as it
  // was and returns false.
  bool readLine(std::string& line);

  // As readLine, but `line` is a view into the reader's block, valid until
  // the next read or close().
  bool readLine(std::string_view& line);

  // True once a read has failed: every later read fails the same way.
  bool exhausted() const { return exhausted_; }

  // A bound on the lines left to read (every line takes at least one
  // byte): the bytes of the file not yet read as lines. 0 with no file.
  std::uint64_t linesLeftBound() const;

  void close();

 private:
  // Moves the unread bytes to the front of the block (growing it when they
  // fill it) and appends what the file has next. False at the end of the
  // file (or on a read error, which ends the file the same way).
  bool refill();

  std::FILE* file_ = nullptr;
  ErrorState& errors_;
  bool exhausted_ = false;
  bool atEof_ = false;          // the file has nothing beyond the block
  std::uint64_t fileBytes_ = 0;  // the file's size when it was opened
  std::uint64_t readBytes_ = 0;  // bytes taken from the file into the block
  std::unique_ptr<char[]> block_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;       // first unread byte of the block
  std::size_t end_ = 0;         // end of the bytes read into the block
};

// Writes lines of one file, emptied when opened. A file that cannot be
// opened for writing makes every write fail silently. Lines are gathered in
// a large buffer and reach the file in big writes, the last one at close().
class LineWriter {
 public:
  LineWriter(const std::filesystem::path& path, ErrorState& errors);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes the bytes of `text` followed by CR LF.
  void writeLine(std::string_view text);

  // Writes one line whose text `write` puts at the `char*` it is given,
  // with room for `maxChars` characters, returning the end of what it
  // wrote; then CR LF. The line goes straight into the writer's buffer.
  // REQUIRES: maxChars is far below a block (a few hundred at most).
  template <typename Write>
  void writeLineWith(std::size_t maxChars, Write&& write) {
    if (file_ == nullptr) return;
    if (used_ + maxChars + 2 > kPendingBytes) flush();
    char* end = write(pending_.get() + used_);
    end[0] = '\r';
    end[1] = '\n';
    used_ = static_cast<std::size_t>(end + 2 - pending_.get());
  }

  void close();

 private:
  static constexpr std::size_t kPendingBytes = std::size_t{1} << 20;

  void flush();

  std::FILE* file_ = nullptr;
  ErrorState& errors_;
  std::unique_ptr<char[]> pending_;  // lines not yet handed to the file
  std::size_t used_ = 0;
};

// What all count lines and value lines of one run share: one line buffer
// (empty at the start) and one count (0 at the start). After a failed read
// the buffer still holds the last line read, so the next conversion converts
// it again; after a failed count conversion the count keeps its value.
struct SharedReadState {
  std::string lineBuffer;
  std::int32_t count = 0;
};

// The input units of TEMPORAL, read from an open reader.
class TemporalInput {
 public:
  // Text lines are in `codePage`; numbers in the forms of `numbers`.
  TemporalInput(LineReader& reader, const CodePage& codePage,
                const NumberFormat& numbers, SharedReadState& shared,
                ErrorState& errors)
      : reader_(reader), codePage_(codePage), numbers_(numbers),
        shared_(shared), errors_(errors) {}

  // One line, taken unchanged and converted to UTF-8, into `target`.
  void textLine(std::string& target);

  // One line, through the shared buffer, converted to a double.
  void valueLine(double& target);

  // A count line (through the shared buffer into the shared count), then,
  // when the count sized the vector afresh (all 0), that many value lines
  // into elements 0, 1, ... A count below 1 sizes nothing and reads no
  // value lines. A count that cannot size the vector (memory runs out, or
  // kShortFileVectorElements is passed by a count beyond the lines left)
  // sizes nothing, but its value lines are still read (and the elements
  // they would go to do not exist). `name` names the block in messages.
  void vectorBlock(std::vector<double>& target, std::string_view name = {});

  // Where memory ran out for a vector the file holds in full, what was
  // lost; empty otherwise. Such a run must not report success: the call
  // would be made without the vector's values.
  const std::string& lostInput() const { return lostInput_; }

 private:
  LineReader& reader_;
  const CodePage& codePage_;
  const NumberFormat& numbers_;
  SharedReadState& shared_;
  ErrorState& errors_;
  std::string lostInput_;
};

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_EXCHANGE_FILE_H_
