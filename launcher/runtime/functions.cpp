// Errors, warnings, the table of callable functions, the main loop and the
// interpreter of callback texts.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "runtime.h"
#include "runtime_internal.h"

namespace rt {

// Finds functions by name, checks each call against the declared counts and runs it, whether it
// comes from C++ code or from a callback text. mainhg makes a table active, calls the entry
// function with the command line words and turns an exception into status 1. evalCallback parses a
// text and sends its calls through callFunction, which tries the active table before the built-in
// one. The active table is a single global pointer, so what the free functions see depends on the
// last setActiveTable.
void error(const std::string& message) { throw RuntimeError(message); }

void warning(const std::string& message) {
  // Flushing stdout first keeps earlier output ahead of the warning when both go to the same
  // place.
  std::fflush(stdout);
  std::fprintf(stderr, "Warning: %s\n", message.c_str());
  std::fflush(stderr);
}

// --- the table ---------------------------------------------------------------

void FunctionTable::registerFunction(std::string name, int maxInputs,
                                     int maxOutputs, Function fn) {
  // A name registered again replaces its entry in place, so names stay unique and a lookup can
  // stop at the first match.
  for (auto& e : entries_) {
    if (e.name == name) {
      e.maxInputs = maxInputs;
      e.maxOutputs = maxOutputs;
      e.fn = std::move(fn);
      return;
    }
  }
  entries_.push_back({std::move(name), maxInputs, maxOutputs, std::move(fn)});
}

bool FunctionTable::contains(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e.name == name) return true;
  }
  return false;
}

namespace {

std::string declaredCountMessage(std::string_view name, const char* what,
                                 int declared) {
  std::string n(name);
  return "Run-time Error: File: " + n + " Line: 1 Column: 1 The function \"" +
         n + "\" was called with more than the declared number of " + what +
         " (" + std::to_string(declared) + ").";
}

// An nout of 0 still keeps one output. A shorter result is not filled up, so callers have to check
// for an empty one.
std::vector<Value> trimOutputs(std::vector<Value> out, int nout) {
  std::size_t keep = static_cast<std::size_t>(nout < 1 ? 1 : nout);
  if (out.size() > keep) out.resize(keep);
  return out;
}

}  // namespace

std::vector<Value> FunctionTable::callFunction(
    std::string_view name, int nout, const std::vector<Value>& inputs) const {
  for (const auto& e : entries_) {
    if (e.name != name) continue;
    // A negative limit means no limit. Outputs are checked before inputs, so a call that exceeds
    // both reports the outputs.
    if (e.maxOutputs >= 0 && nout > e.maxOutputs) {
      throw RuntimeError(declaredCountMessage(name, "outputs", e.maxOutputs));
    }
    if (e.maxInputs >= 0 &&
        inputs.size() > static_cast<std::size_t>(e.maxInputs)) {
      throw RuntimeError(declaredCountMessage(name, "inputs", e.maxInputs));
    }
    return trimOutputs(e.fn(nout, inputs), nout);
  }
  throw RuntimeError("Undefined function or variable '" + std::string(name) +
                     "'.");
}

namespace {

// Not owned: the table has to outlive its time as the active one. Null selects the default table.
FunctionTable* g_active = nullptr;

FunctionTable& defaultTable() {
  static FunctionTable table;
  return table;
}

// The runtime's own functions that callback texts may name.
const FunctionTable& builtins() {
  // Built once, at first use, as an ordinary FunctionTable, so the built-ins get the same count
  // checks as registered functions.
  static const FunctionTable table = [] {
    FunctionTable t;
    t.registerFunction("gcf", 0, 1, [](int, const std::vector<Value>&) {
      return std::vector<Value>{Value(gcf())};
    });
    t.registerFunction("gcbf", 0, 1, [](int, const std::vector<Value>&) {
      return std::vector<Value>{gcbf()};
    });
    t.registerFunction("gcbo", 0, 1, [](int, const std::vector<Value>&) {
      return std::vector<Value>{gcbo()};
    });
    t.registerFunction("uiresume", 1, 0,
                       [](int, const std::vector<Value>& in) {
                         uiresume(in.empty() ? gcf() : in[0].scalar());
                         return std::vector<Value>{};
                       });
    t.registerFunction("uiwait", 1, 0, [](int, const std::vector<Value>& in) {
      uiwait(in.empty() ? gcf() : in[0].scalar());
      return std::vector<Value>{};
    });
    t.registerFunction("drawnow", 0, 0, [](int, const std::vector<Value>&) {
      drawnow();
      return std::vector<Value>{};
    });
    t.registerFunction("delete", -1, 0, [](int, const std::vector<Value>& in) {
      // One call may name several handles, as separate inputs or as arrays of numbers.
      for (const auto& v : in) {
        for (double h : v.reals()) deleteObject(h);
      }
      return std::vector<Value>{};
    });
    t.registerFunction("closereq", 0, 0, [](int, const std::vector<Value>&) {
      Value f = gcbf();
      // gcbf can give an empty value, which has no handle to delete; gcf supplies one then.
      if (f.isEmpty()) f = Value(gcf());
      deleteObject(f.scalar());
      return std::vector<Value>{};
    });
    return t;
  }();
  return table;
}

}  // namespace

FunctionTable& activeTable() { return g_active ? *g_active : defaultTable(); }

void setActiveTable(FunctionTable* table) { g_active = table; }

void registerFunction(std::string name, int maxInputs, int maxOutputs,
                      Function fn) {
  // The entry goes into the table that is active at this moment and does not follow a later
  // setActiveTable.
  activeTable().registerFunction(std::move(name), maxInputs, maxOutputs,
                                 std::move(fn));
}

std::vector<Value> callFunction(std::string_view name, int nout,
                                const std::vector<Value>& inputs) {
  const FunctionTable& table = activeTable();
  // The active table wins, so a program can register its own version of a built-in. A name found
  // in neither goes on to the table, which throws the undefined-function error.
  if (!table.contains(name) && builtins().contains(name)) {
    return builtins().callFunction(name, nout, inputs);
  }
  return table.callFunction(name, nout, inputs);
}

int mainhg(int argc, const char* const* argv, std::string_view entry,
           FunctionTable& table) {
  // Kept so that the caller's table is active again when the run is over.
  FunctionTable* previous = g_active;
  setActiveTable(&table);
  std::vector<Value> words;
  // Starts at 1 to leave out the program name; each word becomes one text, blanks included.
  for (int i = 1; i < argc; ++i) words.emplace_back(std::string(argv[i]));
  int status = 0;
  try {
    callFunction(entry, 0, words);
  } catch (const std::exception& e) {
    // A RuntimeError, or a failure of the system under the runtime (memory,
    // the file system): either ends the run with its message.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
    status = 1;
  }
  // Reached after success and after a caught exception alike, while the table is still active.
  detail::deleteAllFigures();
  detail::closeAllFiles();
  setActiveTable(previous);
  return status;
}

// --- callback texts -----------------------------------------------------------

namespace {

// Runs a callback text while reading it: each call is made as soon as it is parsed, so statements
// before a syntax error have already taken effect. All methods share the position at_, and each
// leaves it just after what it has read.
class CallbackParser {
 public:
  explicit CallbackParser(std::string_view text) : s_(text) {}

  void run() {
    while (true) {
      skipSeparators();
      if (at_ >= s_.size()) return;
      statement();
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw RuntimeError("Error in callback \"" + std::string(s_) + "\": " +
                       what + ".");
  }

  static bool isSeparator(char c) {
    return c == ';' || c == ',' || c == '\n' || c == '\r';
  }
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }
  static bool isNameStart(char c) {
    // The cast is needed because isalpha is undefined for a negative char.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  }
  static bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  }

  void skipBlanks() {
    while (at_ < s_.size() && isBlank(s_[at_])) ++at_;
  }
  void skipSeparators() {
    while (at_ < s_.size() && (isBlank(s_[at_]) || isSeparator(s_[at_]))) {
      ++at_;
    }
  }

  std::string name() {
    if (at_ >= s_.size() || !isNameStart(s_[at_])) fail("a name was expected");
    std::size_t start = at_;
    while (at_ < s_.size() && isNameChar(s_[at_])) ++at_;
    return std::string(s_.substr(start, at_ - start));
  }

  void statement() {
    std::string fn = name();
    // Skipping blanks first makes "show (1)" a call with one argument, not the command form with
    // the word "(1)".
    skipBlanks();
    if (at_ < s_.size() && s_[at_] == '(') {
      std::vector<Value> args = arguments();
      callFunction(fn, 0, args);
    } else if (at_ >= s_.size() || isSeparator(s_[at_])) {
      callFunction(fn, 0, {});
    } else {
      // Command form: the rest of the statement, split at blanks, as texts.
      std::vector<Value> words;
      // Quotes mean nothing in this form: 'a b' gives two words, with the quotes still in them.
      while (at_ < s_.size() && !isSeparator(s_[at_])) {
        std::size_t start = at_;
        while (at_ < s_.size() && !isSeparator(s_[at_]) &&
               !isBlank(s_[at_])) {
          ++at_;
        }
        words.emplace_back(std::string(s_.substr(start, at_ - start)));
        skipBlanks();
      }
      callFunction(fn, 0, words);
    }
  }

  // Expects at_ on the opening parenthesis and leaves it after the closing one.
  std::vector<Value> arguments() {
    ++at_;  // '('
    std::vector<Value> args;
    skipBlanks();
    if (at_ < s_.size() && s_[at_] == ')') {
      ++at_;
      return args;
    }
    while (true) {
      skipBlanks();
      args.push_back(expression());
      skipBlanks();
      if (at_ >= s_.size()) fail("')' was expected");
      if (s_[at_] == ')') {
        ++at_;
        return args;
      }
      // Arguments need a comma between them, so "show(1 2)" fails at the 2.
      if (s_[at_] != ',') fail("',' or ')' was expected");
      ++at_;
    }
  }

  // The first character decides: a quote starts a text, a digit, minus or dot a number, anything
  // else a name. A name is called at once for one output, so inner calls run before the outer one.
  Value expression() {
    if (at_ >= s_.size()) fail("an argument was expected");
    char c = s_[at_];
    if (c == '\'') return quoted();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      return number();
    }
    std::string fn = name();
    std::vector<Value> args;
    skipBlanks();
    if (at_ < s_.size() && s_[at_] == '(') args = arguments();
    std::vector<Value> out = callFunction(fn, 1, args);
    // A function declared with no outputs was already refused by the count check; this catches one
    // that may give an output but returned none.
    if (out.empty()) fail("'" + fn + "' gave no value");
    return out[0];
  }

  Value quoted() {
    ++at_;
    std::string t;
    while (true) {
      if (at_ >= s_.size()) fail("the quoted text is not closed");
      if (s_[at_] == '\'') {
        // A doubled quote stands for one quote, so 'it''s' gives it's; a single one ends the text.
        if (at_ + 1 < s_.size() && s_[at_ + 1] == '\'') {
          t += '\'';
          at_ += 2;
          continue;
        }
        ++at_;
        return Value(t);
      }
      t += s_[at_++];
    }
  }

  Value number() {
    std::string digits;
    // Letters and signs are collected too, so 1e-5 is read whole and 2x is refused below instead
    // of being taken as 2.
    while (at_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[at_])) ||
            s_[at_] == '.' || s_[at_] == '-' || s_[at_] == '+')) {
      digits += s_[at_++];
    }
    char* end = nullptr;
    double d = std::strtod(digits.c_str(), &end);
    if (end == digits.c_str() || *end != '\0') fail("bad number " + digits);
    return Value(d);
  }

  // Only a view: the text has to stay alive until run() returns, whatever the called functions do.
  std::string_view s_;
  std::size_t at_ = 0;
};

}  // namespace

void evalCallback(std::string_view callbackText) {
  // Each call has its own parser, so a callback that evaluates another one keeps its place.
  CallbackParser(callbackText).run();
}

}  // namespace rt
