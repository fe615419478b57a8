#include "common/exchange_file.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using testing::TempDir;

std::vector<std::string> readAll(const std::string& bytes) {
  TempDir dir;
  dir.write("f", bytes);
  ErrorState errors;
  LineReader reader(dir.path() / "f", errors);
  std::vector<std::string> out;
  std::string line;
  while (reader.readLine(line)) out.push_back(line);
  EXPECT_EQ(errors.code, ErrorCode::inputPastEnd);
  return out;
}

TEST(LineReader, LineEnds) {
  using Lines = std::vector<std::string>;
  struct Case { const char* name; std::string bytes; Lines lines; } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"last line at EOF", "a\r\nb", {"a", "b"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {""}},
      {"bytes kept", std::string("\xE1 \0 \t", 5), {std::string("\xE1 \0 \t", 5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.bytes), c.lines) << c.name;
}

// The reader cuts lines out of blocks of 1 MiB: line ends that fall on the
// edge of a block (a CR as its last byte, its LF in the next one) and lines
// longer than a block must read as they do anywhere else.
TEST(LineReader, LinesAcrossBlockEdges) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  for (std::size_t before : {kBlock - 3, kBlock - 2, kBlock - 1, kBlock,
                             kBlock + 1, 2 * kBlock - 1, 3 * kBlock + 5}) {
    for (const char* end : {"\r\n", "\r", "\n"}) {
      std::string first(before, 'a');
      first[0] = 'x';
      std::string bytes = first + end + "b\r\n" + "\r\n" + "c";
      std::vector<std::string> lines = readAll(bytes);
      ASSERT_EQ(lines.size(), 4u) << before << " bytes before the line end";
      EXPECT_TRUE(lines[0] == first)
          << before << " bytes before the line end: a line of "
          << lines[0].size() << " bytes";
      EXPECT_EQ(lines[1], "b");
      EXPECT_EQ(lines[2], "");
      EXPECT_EQ(lines[3], "c");
    }
  }
  // Many short lines over several blocks.
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) {
    lines.push_back(std::to_string(i * 7919LL));
    bytes += lines.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  EXPECT_EQ(readAll(bytes), lines);
}

TEST(LineReader, MissingFileFailsEveryRead) {
  TempDir dir;
  ErrorState errors;
  LineReader reader(dir.path() / "absent", errors);
  EXPECT_EQ(errors.code, ErrorCode::fileNotOpen);
  std::string line = "kept";
  EXPECT_FALSE(reader.readLine(line));
  EXPECT_EQ(line, "kept");
  EXPECT_TRUE(reader.exhausted());
}

TEST(LineWriter, WritesCrLfAndFailsSilently) {
  TempDir dir;
  ErrorState errors;
  {
    LineWriter writer(dir.path() / "out", errors);
    writer.writeLine("a");
    writer.writeLine("");
  }
  EXPECT_EQ(dir.read("out"), "a\r\n\r\n");
  {
    // More than the writer gathers before a write: every line arrives, in
    // order.
    LineWriter writer(dir.path() / "big", errors);
    std::string expected;
    for (int i = 0; i < 200000; ++i) {
      // One line longer than all the writer gathers, among short ones.
      std::string line = i == 1000 ? std::string(3 << 20, 'L')
                                   : std::to_string(i) + std::string(i % 13, '.');
      if (i % 2 == 0) {
        writer.writeLine(line);
      } else {
        writer.writeLineWith(line.size(), [&](char* out) {
          return std::copy(line.begin(), line.end(), out);
        });
      }
      expected += line + "\r\n";
    }
    writer.close();
    EXPECT_EQ(dir.read("big"), expected);
  }
  LineWriter nowhere(dir.path() / "no" / "such" / "dir", errors);
  nowhere.writeLine("lost");  // no crash, nothing written
  EXPECT_EQ(errors.code, ErrorCode::fileNotOpen);
}

// Reads `units` ("t" text, "v" value, "b" vector block) from `bytes` through
// one shared state.
struct UnitRun {
  std::vector<std::string> texts;
  std::vector<double> values;
  std::vector<std::vector<double>> vectors;
  SharedReadState shared;
  ErrorState errors;
};

UnitRun readUnits(const std::string& bytes, const std::string& units,
                  std::vector<std::vector<double>> initialVectors = {}) {
  TempDir dir;
  dir.write("TEMPORAL", bytes);
  UnitRun run;
  LineReader reader(dir.path() / "TEMPORAL", run.errors);
  NumberFormat numbers('.');
  TemporalInput input(reader, CodePage::windows1252(), numbers, run.shared,
                      run.errors);
  std::size_t vectorIndex = 0;
  for (char u : units) {
    if (u == 't') input.textLine(run.texts.emplace_back());
    if (u == 'v') input.valueLine(run.values.emplace_back());
    if (u == 'b') {
      run.vectors.push_back(vectorIndex < initialVectors.size()
                                ? initialVectors[vectorIndex]
                                : std::vector<double>());
      ++vectorIndex;
      input.vectorBlock(run.vectors.back());
    }
  }
  return run;
}

using Vectors = std::vector<std::vector<double>>;
using Values = std::vector<double>;
using testing::crlf;

TEST(TemporalUnits, VectorBlocks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string units;
    Vectors vectors;
    Values values;
  } cases[] = {
      {"counts 3 and 2", crlf({"3", "1", "2", "3", "2", "4", "5"}), "bb",
       {{1, 2, 3}, {4, 5}}, {}},
      {"zero count shifts the next unit", crlf({"0", "2", "7", "8", "9"}),
       "bbv", {{}, {7, 8}}, {9}},
      {"negative count reads no lines", crlf({"-3", "5"}), "bv", {{}}, {5}},
      {"count rounds half to even", crlf({"2.5", "1", "2", "3"}), "bv",
       {{1, 2}}, {3}},
      {"surplus lines are not read", crlf({"1", "1", "9", "9"}), "b", {{1}},
       {}},
      {"bad value leaves element 0", crlf({"3", "1", "x", "3"}), "b",
       {{1, 0, 3}}, {}},
      // After the last line every read fails and the buffer still holds
      // that line: each further conversion converts it again.
      {"file ends inside a block", crlf({"4", "1", "2"}), "bv",
       {{1, 2, 2, 2}}, {2}},
      {"file ends before a count", crlf({"1", "3"}), "bb", {{3}, {3, 3, 3}},
       {}},
      // A count that does not convert keeps the previous block's count.
      {"bad count keeps the previous count", crlf({"2", "1", "2", "n/a", "5",
                                                  "6"}),
       "bb", {{1, 2}, {5, 6}}, {}},
      {"first count bad: count 0", crlf({"x", "5"}), "bv", {{}}, {5}},
      {"empty file", "", "bvb", {{}, {}}, {0}},
  };
  for (const Case& c : cases) {
    UnitRun run = readUnits(c.bytes, c.units);
    EXPECT_EQ(run.vectors, c.vectors) << c.name;
    EXPECT_EQ(run.values, c.values) << c.name;
  }
}

TEST(TemporalUnits, TextLinesBypassTheBuffer) {
  // A failed text read keeps its own target; the next value line converts
  // the last line that went through the buffer.
  UnitRun run = readUnits(crlf({"1,5", "2.5", "caf\xE9"}), "tvtvt");
  EXPECT_EQ(run.texts, (std::vector<std::string>{"1,5", "caf\xC3\xA9", ""}));
  EXPECT_EQ(run.values, (Values{2.5, 2.5}));
}

TEST(TemporalUnits, AbsurdCountsStayBounded) {
  // A count beyond both the lines left and the short-file limit cannot
  // size the vector: it keeps its previous content, its value lines are
  // consumed, and the loop over the count ends once the file is exhausted.
  UnitRun huge = readUnits(crlf({"2147483647", "1", "2"}), "bv", {{9, 9}});
  EXPECT_EQ(huge.vectors, (Vectors{{1, 2}}))
      << "the elements that exist take the lines read";
  EXPECT_EQ(huge.values, (Values{2}));

  UnitRun limit =
      readUnits(crlf({std::to_string(kShortFileVectorElements + 1), "4"}), "b");
  EXPECT_EQ(limit.vectors, (Vectors{{}}));

  UnitRun tooBig = readUnits(crlf({"1e12", "2", "1", "2"}), "b");
  EXPECT_EQ(tooBig.vectors, (Vectors{{}}))
      << "1e12 is no 32-bit count: the count stays 0";
}

TEST(TemporalUnits, ShortFileVectorFillsFromTheLastLine) {
  UnitRun run = readUnits(
      crlf({std::to_string(kShortFileVectorElements), "0.5"}), "b");
  ASSERT_EQ(run.vectors[0].size(),
            static_cast<std::size_t>(kShortFileVectorElements));
  EXPECT_EQ(run.vectors[0].front(), 0.5);
  EXPECT_EQ(run.vectors[0].back(), 0.5);
}

// A vector the file holds is read in full, however long: beyond the
// short-file limit, every value arrives in its place.
TEST(TemporalUnits, LongVectorTheFileHoldsIsReadInFull) {
  const std::int32_t n = kShortFileVectorElements + 1;
  std::string bytes = std::to_string(n) + "\r\n";
  bytes.reserve(static_cast<std::size_t>(n) * 4 + 16);
  for (std::int32_t i = 0; i < n; ++i) {
    bytes += static_cast<char>('0' + i % 10);
    bytes += "\r\n";
  }
  bytes += "7\r\n";
  UnitRun run = readUnits(bytes, "bv");
  ASSERT_EQ(run.vectors[0].size(), static_cast<std::size_t>(n));
  EXPECT_EQ(run.vectors[0][12345], 5);
  EXPECT_EQ(run.vectors[0].back(), (n - 1) % 10);
  EXPECT_EQ(run.values, (Values{7}));
}

}  // namespace
}  // namespace remcalc
