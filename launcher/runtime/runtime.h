// The stand-alone runtime of the help-location chooser.
//
// A small runtime in the manner of the numerical host's stand-alone runtime:
// values, graphics objects with named properties drawn by FLTK, a
// modal wait with callbacks named by callback texts, text files, MAT-files
// (through matio), the working directory, running a program, error and
// warning reports, and a table of functions that can be called by name.
//
// Everything here is single-threaded: every function must be called from
// the thread that first used the runtime, and callbacks run on that thread
// inside drawnow() and uiwait().
//
// Errors: every failure the host runtime would report as a run-time error is
// thrown as rt::RuntimeError, whose what() is the message text. mainhg()
// catches it, prints the message on stderr and ends with a non-zero status.
//
// Paths: the programs' files come from Windows, and names are UTF-8 texts
// (a byte that is not part of valid UTF-8 is a character of the system's
// 8-bit code page). On Windows every path is used as written, through the
// wide-character API. On POSIX, wherever the runtime opens, creates, changes
// to or runs a path (fopen, load, save, cd, runProgram), a backslash is
// taken as a directory separator; a drive prefix such as "C:" has no meaning
// there and is kept as an ordinary name, so "C:\Apps" is the relative path
// "C:/Apps". What the system itself reports (pwd) is its own name and is
// never mapped. Texts written into files are never altered.

#ifndef OROVELA_LAUNCHER_RUNTIME_RUNTIME_H_
#define OROVELA_LAUNCHER_RUNTIME_RUNTIME_H_

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

// What a runtime array holds.
enum class Kind {
  Empty,    // [] : a 0 x 0 real matrix
  Text,     // a character row
  Real,     // a rows x cols numeric matrix
  Cell,     // a rows x cols cell array of values
  Struct,   // a 1 x 1 structure with ordered, named fields
  Foreign,  // a MAT-file variable this runtime does not model (sparse,
            // complex, N-d, structure arrays, character matrices of several
            // rows, single precision and 64-bit integers, character rows
            // that are not valid UTF-16 or UTF-8); carried bit for bit
            // from load() to save()
};

// The storage class of a Real value. Values made in code are Double; a
// MAT-file variable keeps its class so that save() writes it back as read
// (variables of the classes Single, Int64 and UInt64, whose values a double
// cannot always hold, are read as Foreign). save() converts a double to an
// integer class by rounding to the nearest, saturating at the class's
// limits, NaN as 0.
enum class NumericClass {
  Double, Single, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
  Logical,
};

struct ForeignData;  // opaque; defined by the MAT-file code

// A runtime array. A copyable value type; copies are independent.
//
// Text is held as a std::string of UTF-8. Text read from a text file is
// decoded from the ANSI code page on Windows, and is the file's bytes as
// they are on POSIX (an 8-bit code page passes through unchanged); save()
// decodes UTF-8 where it is valid and takes any other byte as its own
// Latin-1 character. cols() of a Text is its number of characters (UTF-8
// sequences), rows() is 1, or 0 for the empty text "".
//
// Real data is stored column by column: element (i, j), counted from 0, is
// reals()[i + j * rows()].
//
// Graphics handles are Real scalars; 0 is the screen root.
class Value {
 public:
  Value();                              // Empty []
  Value(double scalar);                 // 1 x 1 Real
  Value(int scalar);                    // 1 x 1 Real
  Value(std::string text);              // Text
  Value(std::string_view text);         // Text
  Value(const char* text);              // Text

  // A rows x cols Real matrix; data column by column.
  // REQUIRES: data.size() == rows * cols.
  static Value matrix(std::size_t rows, std::size_t cols,
                      std::vector<double> data,
                      NumericClass cls = NumericClass::Double);
  // A 1 x n Real row, e.g. row({x, y, w, h}) for a position.
  static Value row(std::vector<double> data);
  // A rows x cols cell array; cells column by column.
  // REQUIRES: cells.size() == rows * cols.
  static Value cell(std::size_t rows, std::size_t cols,
                    std::vector<Value> cells);
  // A n x 1 cell array of texts (the shape of a list of lines).
  static Value cellColumn(std::vector<Value> cells);
  // A 1 x n cell array.
  static Value cellRow(std::vector<Value> cells);
  // A 1 x 1 structure with no fields.
  static Value structure();
  // A Foreign value (used by the MAT-file code).
  static Value foreign(std::shared_ptr<const ForeignData> data);

  Kind kind() const { return kind_; }
  bool isEmpty() const;  // true for [], "", and any 0-element array
  bool isText() const { return kind_ == Kind::Text; }
  bool isReal() const { return kind_ == Kind::Real || kind_ == Kind::Empty; }
  bool isCell() const { return kind_ == Kind::Cell; }
  bool isStruct() const { return kind_ == Kind::Struct; }

  std::size_t rows() const;
  std::size_t cols() const;
  std::size_t numel() const { return rows() * cols(); }

  // Text. REQUIRES: isText().
  const std::string& text() const;

  // Real. REQUIRES: isReal(). reals() of Empty is empty.
  const std::vector<double>& reals() const;
  NumericClass numericClass() const { return class_; }
  // Element k (column by column). REQUIRES: isReal() and k < numel().
  double at(std::size_t k) const;
  // The first element; throws RuntimeError when there is none or the value
  // is not Real.
  double scalar() const;

  // Cell. REQUIRES: isCell().
  const std::vector<Value>& cells() const;
  std::vector<Value>& cells();

  // Structure. REQUIRES: isStruct().
  using Fields = std::vector<std::pair<std::string, Value>>;
  const Fields& fields() const;
  bool hasField(std::string_view name) const;   // exact, case-sensitive
  // REQUIRES: hasField(name).
  const Value& field(std::string_view name) const;
  // Replaces the field's value, or appends a new field at the end.
  void setField(std::string_view name, Value value);

  // Foreign. REQUIRES: kind() == Kind::Foreign.
  const std::shared_ptr<const ForeignData>& foreignData() const;

  // Same kind, shape, class and contents (texts compared byte for byte).
  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::Empty;
  NumericClass class_ = NumericClass::Double;
  std::size_t rows_ = 0, cols_ = 0;
  std::string text_;
  std::vector<double> reals_;
  std::vector<Value> cells_;
  Fields fields_;
  std::shared_ptr<const ForeignData> foreign_;
};

// A readable rendering for diagnostics and test failures, e.g. 'abc',
// [1 2 3], {'a';'b'}, struct(HelpHome='x').
std::string describe(const Value& v);

// ---------------------------------------------------------------------------
// Errors and warnings
// ---------------------------------------------------------------------------

// A run-time error: ends the run. what() is the message as it is printed.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& message)
      : std::runtime_error(message) {}
};

// Throws RuntimeError(message).
[[noreturn]] void error(const std::string& message);

// Prints "Warning: <message>" and a line end on stderr and returns.
void warning(const std::string& message);

// ---------------------------------------------------------------------------
// Functions callable by name
// ---------------------------------------------------------------------------

// A callable function: receives the number of outputs asked for and the
// inputs, returns its outputs (it may return more than asked; extra ones are
// dropped; it may return fewer when nout is 0).
using Function =
    std::function<std::vector<Value>(int nout, const std::vector<Value>& in)>;

// The table of functions that mainhg() and callback texts can name.
// Lookup is by exact name.
class FunctionTable {
 public:
  // Adds or replaces a function. maxInputs/maxOutputs -1 = any number.
  void registerFunction(std::string name, int maxInputs, int maxOutputs,
                        Function fn);
  bool contains(std::string_view name) const;

  // Calls the function by name. Checks, in this order, that nout is not
  // above the declared outputs, then that inputs.size() is not above the
  // declared inputs, and throws RuntimeError with these texts:
  //   Run-time Error: File: NAME Line: 1 Column: 1 The function "NAME" was
  //   called with more than the declared number of outputs (N).
  //   ... inputs (N).
  // (one line, a single blank between the parts). An unknown name throws
  // RuntimeError("Undefined function or variable 'NAME'.").
  // Returns at most max(nout, 1) outputs.
  std::vector<Value> callFunction(std::string_view name, int nout,
                                  const std::vector<Value>& inputs) const;

 private:
  struct Entry {
    std::string name;
    int maxInputs;
    int maxOutputs;
    Function fn;
  };
  std::vector<Entry> entries_;
};

// The table that callback texts and callFunction() use: the one given to
// mainhg() while it runs, else a process-wide default table.
FunctionTable& activeTable();
// Makes `table` the active one (nullptr: back to the default). mainhg() does
// this itself; tests may use it directly.
void setActiveTable(FunctionTable* table);

// Shorthands on activeTable(). Names not in the table fall back to the
// runtime's own built-ins (see evalCallback).
void registerFunction(std::string name, int maxInputs, int maxOutputs,
                      Function fn);
std::vector<Value> callFunction(std::string_view name, int nout,
                                const std::vector<Value>& inputs);

// The program's main loop: makes `table` active, calls `entry` through it
// with nout 0 and the command-line words argv[1..argc-1] as text inputs, and
// returns the exit status: 0 when the entry returned, 1 when a RuntimeError
// (or any other std::exception) ended the run; its message is then printed
// on stderr with a line end. Every figure still open is deleted and every
// file still open is closed before it returns.
int mainhg(int argc, const char* const* argv, std::string_view entry,
           FunctionTable& table);

// Runs a callback text such as "uiresume(gcf)" or
// "questdlgBrenta #FigKeyPressFcn;". Statements are separated by ';', ','
// or line ends. A statement is either a call NAME(ARG, ...) whose arguments
// are 'quoted texts', numbers or further calls (a bare NAME is a call with
// no inputs and one output), or a command NAME WORD WORD ... whose words are
// text inputs. Names are looked up in the active table first, then among the
// built-ins: gcf, gcbf, gcbo, uiresume, uiwait, drawnow, delete, closereq.
// Outputs of statements are discarded. Called with nout 0.
void evalCallback(std::string_view callbackText);

// ---------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------
//
// Objects: the root (handle 0), figures, uicontrols, axes, text objects and
// images. Figures get the lowest free integer handle (a deleted figure's
// number is given again, as the host runtime does) unless created with
// IntegerHandle "off"; other objects get non-integer handles, never reused
// during a run.
//
// Property names are case-insensitive (Position, position, POSITION) and may
// be given in any order; values are Values. An unknown property, a value of
// the wrong form, or a handle that is no longer valid throws RuntimeError.
//
// Coordinates are the host's: [left bottom width height] with the origin at
// the bottom-left of the parent (of the screen for figures). Units:
// "pixels", "points" (1/72 inch; px = pt * dpi / 72 with dpi from
// Fl::screen_dpi()), "inches", "centimeters", "normalized" (fractions of the
// parent). Changing Units keeps the geometry and changes how it is read.
// Defaults: figures and uicontrols "pixels", axes "normalized", text "data".
//
// The root: Units (default "pixels"), ScreenSize (read-only: [1 1 W H] in
// pixels, [0 0 W H] in other units, from the real X screen), Children (the
// figures whose handles are visible, newest first), CurrentFigure,
// ShowHiddenHandles ("off"/"on"), FactoryUIControlFontName ("Helvetica"),
// FactoryUIControlFontSize (8, in points), CallbackObject.
//
// Handle visibility: an object whose HandleVisibility is "callback" is seen
// (in Children, CurrentFigure, CurrentObject, gcf) only while a callback
// runs; "off" never; "on" always; ShowHiddenHandles "on" shows all.
//
// Figures (created by figure() or dialog()): Position, Units, Name,
// NumberTitle, Visible ("on" default; "off" keeps the window unmapped),
// Color ([0.8 0.8 0.8] default), Colormap (n x 3, 0..1), UserData,
// CurrentObject, CurrentCharacter (text of the last key, "" for keys without
// a character; Return is char 13, Space 32), KeyPressFcn, CloseRequestFcn
// ("closereq" default: deletes the figure), WindowStyle ("normal"/"modal":
// an FLTK modal window), NextPlot, HandleVisibility, Tag, IntegerHandle,
// Pointer, Resize, MenuBar, Children, Parent, Type ("figure").
// dialog() is figure() with the dialog defaults (MenuBar "none",
// NumberTitle "off", Resize "off", WindowStyle "modal", HandleVisibility
// "callback", Visible "on") under the given properties.
//
// Uicontrols: Style ("pushbutton" or "text"), String (text or cell of
// lines), Position, Units, Extent (read-only: [0 0 w h], the size the String
// needs in the control's font, measured with fl_width/fl_height, in the
// control's Units), Callback, FontName, FontSize, FontUnits (default
// "points"), FontWeight ("normal"/"bold"), HorizontalAlignment,
// BackgroundColor, ForegroundColor, Tag, UserData, Visible,
// HandleVisibility, Enable, Parent, Type ("uicontrol").
// A key press never 'clicks' a button: every key goes to the figure.
//
// Axes: Position (default [0 0 1 1] normalized), Units, Visible, XLim, YLim,
// YDir ("normal"/"reverse"), NextPlot, Tag, HandleVisibility, Children,
// Parent, Type ("axes"). Invisible axes draw no box; their children show.
//
// Text objects (children of axes): String (text or cell of lines), Position
// ([x y] or [x y z], in Units: "data" by default, or points/pixels/...
// from the axes' bottom-left), Units, FontName, FontSize, FontUnits,
// FontWeight, HorizontalAlignment ("left"/"center"/"right"),
// VerticalAlignment ("bottom"/"baseline"/"middle"/"top"), Color,
// Interpreter (kept; texts are always drawn as they are), Tag,
// HandleVisibility, Visible, Parent, Type ("text").
//
// Images (children of axes): CData (a matrix of 1-based colour indices into
// the figure's Colormap; out-of-range indices are clamped), XData, YData
// (default [1 cols] and [1 rows]), Tag, HandleVisibility, Parent, Type
// ("image"). Drawn scaled into the axes' box by XLim/YLim.

// Property name/value pairs, applied in order.
using Props = std::vector<std::pair<std::string, Value>>;

double figure(const Props& props = {});
double dialog(const Props& props = {});
// REQUIRES: parent is a figure. A "Parent" pair in props is also honoured.
double uicontrol(double parent, const Props& props = {});
double axes(double parent, const Props& props = {});
// REQUIRES: parent is an axes.
double text(double parent, const Props& props = {});
double image(double parent, const Props& props = {});

Value get(double handle, std::string_view property);
void set(double handle, std::string_view property, const Value& value);
void set(double handle, const Props& props);

// True while the handle names a live object (0, the root, is always valid).
bool isHandle(double handle);

// The figure and every object in it, the figure first, whatever their
// handle visibility.
std::vector<double> findobj(double figure);

// Deletes the object and its children. Deleting a figure ends any uiwait()
// on it. Throws RuntimeError for an invalid handle.
void deleteObject(double handle);

// The root's CurrentFigure; when there is none, a new figure is created and
// returned, as the host runtime does.
double gcf();
// The figure of the running callback; Empty outside callbacks.
Value gcbf();
// The object of the running callback; Empty outside callbacks.
Value gcbo();

// Wraps `lines` (a text or a cell of texts) to the width of the uicontrol
// `control` (its Position width) in the control's font; no line gets more
// than `columns` characters. Breaks at blanks; a word wider than the line is
// broken inside. Paragraphs (cells) always start a new line.
struct Wrapped {
  Value lines;                     // n x 1 cell of texts
  std::array<double, 4> position;  // [x y w h] in the control's Units: x, y
                                   // of the control, w the widest line, h
                                   // the height of all lines
};
Wrapped textwrap(double control, const Value& lines, int columns);

// Processes pending window events (drawing, callbacks) and returns.
void drawnow();
// Runs the event loop until uiresume(figure) is called or the figure is
// deleted (for instance closed by the user). Returns at once for an invalid
// handle. An error raised by a callback during the wait ends the wait and is
// rethrown here.
void uiwait(double figure);
// Ends the innermost uiwait() on the figure; nothing if none waits.
void uiresume(double figure);

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

// Opens a file and returns its identifier (3 and up), or -1 when it cannot
// be opened. Modes as in C ("r", "w", "a", "r+", "w+", "a+"), optionally
// with "t" (text) or "b" (binary); no mode is "r". In text mode writing
// turns each line feed into CR LF and reading turns CR LF into LF; binary
// (the default) leaves bytes alone. Identifiers 1 and 2 are stdout and
// stderr.
double fopen(std::string_view name, std::string_view mode = "r");

// Reads the next line without its line feed (a carriage return before it
// stays, in binary mode), as text of the host's code page (file_text.h).
// At end of file returns the Real -1. An invalid
// identifier (e.g. -1) throws RuntimeError("Invalid file identifier.  Use
// fopen to generate a valid file identifier.").
Value fgetl(double fid);

// Formatted write. In the format, \n becomes a line end, \\ a backslash,
// \t a tab, \r a carriage return and %% a percent sign; %s takes a text
// value whole; %d %i %u %f %e %g %c %x with the usual flags, width and
// precision take numbers element by element. The format is reused while
// arguments remain. A file (not stdout or stderr) receives the text in the
// host's code page (file_text.h). Returns the number of bytes written. An invalid
// identifier throws the RuntimeError above.
int fprintf(double fid, std::string_view format,
            const std::vector<Value>& args = {});

// Closes the file; 0 on success, -1 for an identifier that is not open.
int fclose(double fid);

// ---------------------------------------------------------------------------
// MAT-files
// ---------------------------------------------------------------------------

using Variables = std::vector<std::pair<std::string, Value>>;

// Reads a MAT-file (".mat" is appended when the name has no extension).
// Returns those variables of the file whose names are in `names`, in the
// file's order; all of them when `names` is empty. Other variables are not
// read. A file that cannot be read throws RuntimeError("Unable to read file
// NAME: No such file or directory." or the reason).
//
// A file is checked whole before anything is taken from it: one cut short,
// empty, damaged anywhere, or holding a variable that cannot be read whole
// and written back exactly (see mat_check.h) throws RuntimeError("Unable to
// read file NAME: REASON."), and no value is returned. No size the file
// declares is trusted beyond the bytes that hold it. MAT 4 and MAT 5 files
// are read; MAT 7.3 (HDF5) files, whose sizes cannot be checked first, are
// refused.
Variables load(std::string_view name, const std::vector<std::string>& names);

// load() of a MAT-file's contents held in memory; `label` stands for the
// file name in messages. The same checks apply.
Variables loadFromBytes(std::string_view bytes,
                        const std::vector<std::string>& names,
                        std::string_view label);

// Writes `variables` to a MAT-file (".mat" appended as for load). Mode "w"
// (the only mode; any other is a RuntimeError) writes a new file holding
// only these variables, as MAT 5, uncompressed. The file is replaced
// atomically: written beside it under a temporary name, then renamed over
// it, so an interrupted save leaves the old file whole. Texts are stored as UTF-16 characters. Throws
// RuntimeError when the file cannot be written.
void save(std::string_view name, const Variables& variables,
          std::string_view mode = "w");

// ---------------------------------------------------------------------------
// Working directory and programs
// ---------------------------------------------------------------------------

// Changes the working directory; RuntimeError when it cannot. A text that
// pwd() returned is used exactly as it is, so cd(pwd()) always comes back,
// whatever the directory's name holds.
void cd(std::string_view dir);
// The working directory, as the system names it (UTF-8).
std::string pwd();

// Runs the program at `path` (relative to the working directory unless
// absolute) with no arguments and without any command interpreter
// (posix_spawn; CreateProcessW with the program as the application name), so
// the text can only choose the program, never add commands. Waits for it to
// end. Returns its exit status, or -1 when it could not be started; the
// caller may ignore it.
int runProgram(std::string_view path);

// The path as the runtime hands it to the system: on POSIX backslashes
// turned into slashes, nothing else changed; on Windows the path itself.
std::string nativePath(std::string_view path);

}  // namespace rt

#endif  // OROVELA_LAUNCHER_RUNTIME_RUNTIME_H_
