// Runtime values.

#include "runtime.h"

#include <cstdio>
#include <sstream>

namespace rt {

namespace {

// Number of characters of a UTF-8 text: every byte that does not continue a
// sequence starts a character (so a stray 8-bit byte counts as one).
std::size_t characterCount(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    // The top two bits are 10 only in a continuation byte: for é, bytes C3 A9, C3 counts and A9
    // does not, giving 1.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

Value::Value() = default;

Value::Value(double scalar)
    : kind_(Kind::Real), rows_(1), cols_(1), reals_{scalar} {}

Value::Value(int scalar) : Value(static_cast<double>(scalar)) {}

// The count reads text_ because the parameter has been moved from by then. An é alone is 1 by 1
// though it takes two bytes, and an empty text is 0 by 0.
Value::Value(std::string text) : kind_(Kind::Text), text_(std::move(text)) {
  cols_ = characterCount(text_);
  rows_ = cols_ == 0 ? 0 : 1;
}

Value::Value(std::string_view text) : Value(std::string(text)) {}

Value::Value(const char* text) : Value(std::string(text)) {}

Value Value::matrix(std::size_t rows, std::size_t cols,
                    std::vector<double> data, NumericClass cls) {
  // Keeps the element count equal to rows * cols, which describe() relies on when it indexes by
  // the dimensions. Storage runs column by column: 1, 3, 2, 4 in two rows is [1 2; 3 4].
  if (data.size() != rows * cols) {
    throw RuntimeError("Value::matrix: data does not fit the dimensions");
  }
  Value v;
  v.kind_ = Kind::Real;
  v.class_ = cls;
  v.rows_ = rows;
  v.cols_ = cols;
  v.reals_ = std::move(data);
  return v;
}

Value Value::row(std::vector<double> data) {
  // Taken before the call, since arguments are evaluated in no fixed order and the move could
  // empty data first. No elements gives 0 by 0, not 1 by 0.
  std::size_t n = data.size();
  return matrix(n == 0 ? 0 : 1, n, std::move(data));
}

Value Value::cell(std::size_t rows, std::size_t cols,
                  std::vector<Value> cells) {
  if (cells.size() != rows * cols) {
    throw RuntimeError("Value::cell: cells do not fit the dimensions");
  }
  Value v;
  v.kind_ = Kind::Cell;
  v.rows_ = rows;
  v.cols_ = cols;
  v.cells_ = std::move(cells);
  return v;
}

Value Value::cellColumn(std::vector<Value> cells) {
  std::size_t n = cells.size();
  return cell(n, n == 0 ? 0 : 1, std::move(cells));
}

Value Value::cellRow(std::vector<Value> cells) {
  std::size_t n = cells.size();
  return cell(n == 0 ? 0 : 1, n, std::move(cells));
}

Value Value::structure() {
  Value v;
  v.kind_ = Kind::Struct;
  v.rows_ = 1;
  v.cols_ = 1;
  return v;
}

Value Value::foreign(std::shared_ptr<const ForeignData> data) {
  Value v;
  v.kind_ = Kind::Foreign;
  v.rows_ = 1;
  v.cols_ = 1;
  v.foreign_ = std::move(data);
  return v;
}

bool Value::isEmpty() const {
  if (kind_ == Kind::Empty) return true;
  // A structure counts as non-empty even without fields. The remaining kinds go by their
  // dimensions, so a text of no characters or a 0 by 3 matrix is empty.
  if (kind_ == Kind::Foreign || kind_ == Kind::Struct) return false;
  return rows_ * cols_ == 0;
}

std::size_t Value::rows() const { return rows_; }
std::size_t Value::cols() const { return cols_; }

const std::string& Value::text() const {
  if (kind_ != Kind::Text) throw RuntimeError("Value is not a text");
  return text_;
}

const std::vector<double>& Value::reals() const {
  if (!isReal()) throw RuntimeError("Value is not a numeric array");
  return reals_;
}

double Value::at(std::size_t k) const {
  if (!isReal() || k >= reals_.size()) {
    throw RuntimeError("Index exceeds matrix dimensions.");
  }
  return reals_[k];
}

double Value::scalar() const {
  // A larger array is accepted and gives its first element; an empty one or another kind is
  // refused.
  if (!isReal() || reals_.empty()) {
    throw RuntimeError("A numeric value was expected, got " +
                       describe(*this) + ".");
  }
  return reals_[0];
}

const std::vector<Value>& Value::cells() const {
  if (kind_ != Kind::Cell) throw RuntimeError("Value is not a cell array");
  return cells_;
}

// Callers may replace cells but must keep their number: rows_ and cols_ do not follow a resize,
// and describe() indexes by them.
std::vector<Value>& Value::cells() {
  if (kind_ != Kind::Cell) throw RuntimeError("Value is not a cell array");
  return cells_;
}

const Value::Fields& Value::fields() const {
  if (kind_ != Kind::Struct) throw RuntimeError("Value is not a structure");
  return fields_;
}

bool Value::hasField(std::string_view name) const {
  // Going through fields() makes this throw on a value that is no structure, rather than answer
  // false.
  for (const auto& f : fields()) {
    if (f.first == name) return true;
  }
  return false;
}

const Value& Value::field(std::string_view name) const {
  for (const auto& f : fields()) {
    if (f.first == name) return f.second;
  }
  throw RuntimeError("Reference to non-existent field '" + std::string(name) +
                     "'.");
}

void Value::setField(std::string_view name, Value value) {
  if (kind_ != Kind::Struct) throw RuntimeError("Value is not a structure");
  // Overwriting in place keeps names unique and the field in its old position; a new name goes
  // last. That order shows in describe() and counts in operator==.
  for (auto& f : fields_) {
    if (f.first == name) {
      f.second = std::move(value);
      return;
    }
  }
  fields_.emplace_back(std::string(name), std::move(value));
}

const std::shared_ptr<const ForeignData>& Value::foreignData() const {
  if (kind_ != Kind::Foreign) throw RuntimeError("Value is not foreign");
  return foreign_;
}

// Kind and shape must match first, so a value of Kind::Empty differs from a 0 by 0 matrix. Reals
// compare as doubles, so a matrix holding NaN is unequal even to itself; structures need the same
// field order; foreign values compare by pointer, not by content.
bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_ || a.rows_ != b.rows_ || a.cols_ != b.cols_) {
    return false;
  }
  switch (a.kind_) {
    case Kind::Empty:
      return true;
    case Kind::Text:
      return a.text_ == b.text_;
    case Kind::Real:
      return a.class_ == b.class_ && a.reals_ == b.reals_;
    case Kind::Cell:
      return a.cells_ == b.cells_;
    case Kind::Struct:
      return a.fields_ == b.fields_;
    case Kind::Foreign:
      return a.foreign_ == b.foreign_;
  }
  return false;
}

std::string describe(const Value& v) {
  std::ostringstream out;
  switch (v.kind()) {
    case Kind::Empty:
      out << "[]";
      break;
    case Kind::Text:
      out << '\'' << v.text() << '\'';
      break;
    case Kind::Real: {
      out << '[';
      for (std::size_t i = 0; i < v.rows(); ++i) {
        if (i) out << "; ";
        for (std::size_t j = 0; j < v.cols(); ++j) {
          if (j) out << ' ';
          // Walks row by row over column storage: in a 2 by 2 matrix, (0, 1) is element 2. The
          // stream's default precision keeps six significant digits, so 1234567 prints as
          // 1.23457e+06.
          out << v.at(i + j * v.rows());
        }
      }
      out << ']';
      break;
    }
    case Kind::Cell: {
      out << '{';
      for (std::size_t i = 0; i < v.rows(); ++i) {
        if (i) out << ';';
        for (std::size_t j = 0; j < v.cols(); ++j) {
          if (j) out << ',';
          out << describe(v.cells()[i + j * v.rows()]);
        }
      }
      out << '}';
      break;
    }
    case Kind::Struct: {
      out << "struct(";
      bool first = true;
      for (const auto& f : v.fields()) {
        if (!first) out << ", ";
        first = false;
        out << f.first << '=' << describe(f.second);
      }
      out << ')';
      break;
    }
    case Kind::Foreign:
      out << "<MAT-file variable>";
      break;
  }
  return out.str();
}

}  // namespace rt
