#include "questdlg_brenta.h"

#include <algorithm>
#include <array>
#include <string>

#include "paths.h"
#include "question_layout.h"

namespace helpboot {

namespace {

using rt::Value;

// Kept from one call to the next for the whole run: whether `Default` names
// a button of the last window built. The key-press call reads it.
int DefaultValid = 0;

std::string iconFallbackDir;

constexpr const char* kKeyPressMarker = "#FigKeyPressFcn";
constexpr const char* kNoMatchWarning =
    "Default string does not match any button string name.";

// The defaults table: which input supplies what, by the number of inputs.
// An index of -1 stands for the built-in value.
struct InputForm {
  int titleFrom;    // " " when -1
  int buttonsFrom;  // index of Btn1; "Yes", "No", "Cancel" when -1
  int numButtons;
  int defaultFrom;  // "Yes" when -1
};
constexpr std::array<InputForm, 7> kInputForms{{
    {-1, -1, 0, -1},  // no input: refused before the table is read
    {-1, -1, 3, -1},
    {1, -1, 3, -1},
    {1, -1, 3, 2},
    {1, 2, 1, 3},
    {1, 2, 2, 4},
    {1, 2, 3, 5},
}};

bool sameText(const Value& a, const Value& b) {
  return a.isText() && b.isText() && a.text() == b.text();
}

bool isTrue(const Value& v) {
  if (!v.isReal() || v.isEmpty()) return false;
  return std::all_of(v.reals().begin(), v.reals().end(),
                     [](double x) { return x != 0; });
}

Value rectValue(const Rect& r) { return Value::row({r[0], r[1], r[2], r[3]}); }

Rect rectOf(const Value& v) {
  if (!v.isReal() || v.numel() < 4) rt::error("A position must have four elements.");
  return {v.at(0), v.at(1), v.at(2), v.at(3)};
}

// The question as a cell of texts: a text becomes a one-cell array.
Value asCellOfTexts(const Value& question) {
  if (question.isCell()) return question;
  if (question.isText() || question.isEmpty())
    return Value::cellColumn({question.isText() ? question : Value("")});
  rt::error("The question must be a text or a cell array of texts.");
}

// The icon file "dialogicons.mat" from the working directory; when it is not
// there, the copy installed beside the program (the host runs the program
// in its own working directory, which need not hold one).
// A file that is there but unreadable is an error, never passed over. When
// neither exists, the load of the working directory's reports it.
rt::Variables loadIcons() {
  const std::vector<std::string> names{"questIconData", "questIconMap"};
  const std::string name = "dialogicons.mat";
  if (!rt::sys::exists(name)) {
    const std::string dir =
        iconFallbackDir.empty() ? rt::sys::programDirectory() : iconFallbackDir;
    const std::string beside = dir + "/" + name;
    if (!dir.empty() && rt::sys::exists(beside)) return rt::load(beside, names);
  }
  return rt::load(name, names);
}

const Value& variable(const rt::Variables& vars, const std::string& name) {
  for (const auto& [n, v] : vars)
    if (n == name) return v;
  rt::error("Undefined function or variable '" + name + "'.");
}

// The icon's colormap with colour 256 set to the window's colour, so that
// the icon's background blends with the window.
Value blendedColormap(const Value& map, const Value& figColor) {
  if (!map.isReal() || (map.cols() != 3 && !map.isEmpty()))
    rt::error("questIconMap must be a matrix of three columns.");
  const size_t oldRows = map.rows();
  const size_t rows = std::max<size_t>(oldRows, 256);
  std::vector<double> data(rows * 3, 0.0);
  for (size_t c = 0; c < 3 && oldRows > 0; ++c)
    for (size_t r = 0; r < oldRows; ++r) data[c * rows + r] = map.at(c * oldRows + r);
  for (size_t c = 0; c < 3; ++c)
    data[c * rows + 255] = figColor.numel() > c ? figColor.at(c) : 0.8;
  return Value::matrix(rows, 3, std::move(data));
}

// Return or Space in the dialog window: ends the wait with the default when
// the window has a default button.
void keyPress() {
  const Value current = rt::get(0, "CurrentFigure");
  if (current.isEmpty()) return;
  const double questFig = current.scalar();
  const Value ch = rt::get(questFig, "CurrentCharacter");
  if (!ch.isText() || ch.text().empty()) return;
  const int asciiVal = static_cast<unsigned char>(ch.text()[0]);
  if (asciiVal != 32 && asciiVal != 13) return;
  if (DefaultValid == 1) {
    rt::set(questFig, "UserData", Value(1));
    rt::uiresume(questFig);
  } else {
    rt::warning(kNoMatchWarning);
  }
}

}  // namespace

void setIconFileFallbackDir(std::string dir) { iconFallbackDir = std::move(dir); }

std::vector<Value> questdlgBrenta(int nout, const std::vector<Value>& in) {
  const int nargin = static_cast<int>(in.size());
  if (nargin < 1) rt::error("Too few arguments for QUESTDLG");
  if (nargin > 6)
    rt::error(std::string("Run-time Error: File: ") + kQuestdlgName +
              " Line: 1 Column: 1 The function \"" + kQuestdlgName +
              "\" was called with more than the declared number of inputs (6).");

  Value interpreter("none");
  const Value question = asCellOfTexts(in[0]);
  if (!question.cells().empty() && sameText(question.cells()[0], Value(kKeyPressMarker))) {
    keyPress();
    return {};
  }
  if (nout > 1) rt::error("Wrong number of output arguments for QUESTDLG");

  const InputForm& form = kInputForms[static_cast<size_t>(nargin)];
  const Value title = form.titleFrom < 0 ? Value(" ") : in[static_cast<size_t>(form.titleFrom)];
  const int numButtons = form.numButtons;
  std::vector<Value> labels;
  if (form.buttonsFrom < 0)
    labels = {Value("Yes"), Value("No"), Value("Cancel")};
  else
    for (int i = 0; i < numButtons; ++i)
      labels.push_back(in[static_cast<size_t>(form.buttonsFrom + i)]);
  Value defaultLabel =
      form.defaultFrom < 0 ? Value("Yes") : in[static_cast<size_t>(form.defaultFrom)];
  if (defaultLabel.isStruct()) {
    for (const char* field : {"Interpreter", "Default"})
      if (!defaultLabel.hasField(field))
        rt::error(std::string("Reference to non-existent field '") + field + "'.");
    interpreter = defaultLabel.field("Interpreter");
    defaultLabel = Value(defaultLabel.field("Default"));
  }

  // The screen in points, leaving the root's units as they were.
  const Value oldRootUnits = rt::get(0, "Units");
  rt::set(0, "Units", Value("points"));
  const Value screenSize = rt::get(0, "ScreenSize");
  rt::set(0, "Units", oldRootUnits);
  if (!screenSize.isReal() || screenSize.numel() < 4) rt::error("The screen size is unknown.");
  QuestionLayout layout = startLayout(numButtons, screenSize.at(2), screenSize.at(3));

  const Value btnFontSize = rt::get(0, "FactoryUIControlFontSize");
  const Value btnFontName = rt::get(0, "FactoryUIControlFontName");

  const double questFig = rt::dialog({
      {"Visible", Value("off")},
      {"Name", title},
      {"Pointer", Value("arrow")},
      {"Units", Value("points")},
      {"Position", rectValue(layout.figPos)},
      {"KeyPressFcn", Value(std::string(kQuestdlgName) + " " + kKeyPressMarker + ";")},
      {"UserData", Value(0)},
      {"IntegerHandle", Value("off")},
      {"WindowStyle", Value("normal")},
      {"HandleVisibility", Value("callback")},
      {"Tag", title},
  });

  // Button width from the widest label, measured in a scratch button.
  const double extControl = rt::uicontrol(questFig, {
      {"Style", Value("pushbutton")},
      {"String", Value(" ")},
      {"FontUnits", Value("points")},
      {"FontSize", btnFontSize},
      {"FontName", btnFontName},
  });
  std::vector<double> labelWidths;
  for (const Value& label : labels) {
    rt::set(extControl, "String", label);
    labelWidths.push_back(rt::get(extControl, "Extent").at(2));
  }
  rt::deleteObject(extControl);

  fitButtons(layout, labelWidths);
  rt::set(questFig, "Position", rectValue(layout.figPos));
  const Value black = Value::row({0, 0, 0});
  const Value figColor = rt::get(questFig, "Color");

  DefaultValid = 0;
  std::vector<double> btnHandle;
  for (int i = 0; i < numButtons; ++i) {
    rt::Props props{
        {"Style", Value("pushbutton")},
        {"Units", Value("points")},
        {"Position", rectValue(layout.buttonRect(i))},
        {"CallBack", Value("uiresume(gcf)")},
        {"String", labels[static_cast<size_t>(i)]},
        {"HorizontalAlignment", Value("center")},
        {"FontUnits", Value("points")},
        {"FontSize", btnFontSize},
        {"FontName", btnFontName},
        {"Tag", Value("Btn" + std::to_string(i + 1))},
    };
    if (sameText(labels[static_cast<size_t>(i)], defaultLabel)) {
      DefaultValid = 1;
      props.emplace_back("FontWeight", Value("bold"));
    }
    btnHandle.push_back(rt::uicontrol(questFig, props));
  }
  if (DefaultValid == 0) rt::warning(kNoMatchWarning);

  // Wrap the question in a scratch control of the message's font, in bold
  // so that the lines leave room.
  const double msgHandle = rt::uicontrol(questFig, {
      {"Style", Value("text")},
      {"Units", Value("points")},
      {"Position", rectValue(wrapArea(layout))},
      {"String", Value::cellColumn({Value(" ")})},
      {"Tag", Value("Question")},
      {"HorizontalAlignment", Value("left")},
      {"FontUnits", Value("points")},
      {"FontWeight", Value("bold")},
      {"FontSize", btnFontSize},
      {"FontName", btnFontName},
      {"BackgroundColor", figColor},
      {"ForegroundColor", black},
  });
  const rt::Wrapped wrapped = rt::textwrap(msgHandle, question, 75);
  fitMessage(layout, wrapped.position);

  rt::set(questFig, "Position", rectValue(layout.figPos));
  for (int i = 0; i < numButtons; ++i) {
    const double h = btnHandle[static_cast<size_t>(i)];
    Rect pos = rectOf(rt::get(h, "Position"));
    pos[0] = layout.btnXOffset[static_cast<size_t>(i)];
    rt::set(h, "Position", rectValue(pos));
  }

  rt::deleteObject(msgHandle);
  const double axesHandle = rt::axes(questFig, {
      {"Position", Value::row({0, 0, 1, 1})},
      {"Visible", Value("off")},
  });
  rt::text(axesHandle, {
      {"Units", Value("points")},
      {"FontUnits", Value("points")},
      {"FontSize", btnFontSize},
      {"FontName", btnFontName},
      {"HorizontalAlignment", Value("left")},
      {"VerticalAlignment", Value("bottom")},
      {"HandleVisibility", Value("callback")},
      {"Position", Value::row({layout.msgTxtXOffset, layout.msgTxtYOffset, 0})},
      {"String", wrapped.lines},
      {"Interpreter", interpreter},
      {"Tag", Value("Question")},
  });

  const double iconAxes = rt::axes(questFig, {
      {"Units", Value("points")},
      {"Position", rectValue(layout.iconRect())},
      {"NextPlot", Value("replace")},
      {"Tag", Value("IconAxes")},
  });
  rt::set(questFig, "NextPlot", Value("add"));
  const rt::Variables icons = loadIcons();
  const Value& iconData = variable(icons, "questIconData");
  const Value iconMap = blendedColormap(variable(icons, "questIconMap"), figColor);
  const double img = rt::image(iconAxes, {{"CData", iconData}});
  rt::set(questFig, "Colormap", iconMap);
  rt::set(iconAxes, {
      {"Visible", Value("off")},
      {"YDir", Value("reverse")},
      {"XLim", rt::get(img, "XData")},
      {"YLim", rt::get(img, "YData")},
  });

  for (double h : rt::findobj(questFig)) rt::set(h, "HandleVisibility", Value("callback"));
  rt::set(questFig, "WindowStyle", Value("modal"));
  rt::set(questFig, "Visible", Value("on"));

  // Centre again now that the real size is known.
  rt::set(questFig, "Position",
          rectValue(centred(rectOf(rt::get(questFig, "position")), layout.screenWidth,
                            layout.screenHeight)));

  rt::callFunction("badgewin", 0, {rt::get(rt::gcf(), "name")});
  rt::drawnow();
  rt::uiwait(questFig);

  // The window is hidden from handle lists outside its callbacks; look for
  // it with hidden handles shown.
  const Value oldShowHidden = rt::get(0, "ShowHiddenHandles");
  rt::set(0, "ShowHiddenHandles", Value("on"));
  Value buttonName("");
  const Value children = rt::get(0, "Children");
  const bool stillOpen =
      children.isReal() && std::find(children.reals().begin(), children.reals().end(),
                                     questFig) != children.reals().end();
  if (stillOpen) {
    if (isTrue(rt::get(questFig, "UserData"))) {
      buttonName = defaultLabel;
    } else {
      const Value current = rt::get(questFig, "CurrentObject");
      if (!current.isEmpty()) buttonName = rt::get(current.scalar(), "String");
    }
    rt::deleteObject(questFig);
  }
  rt::set(0, "ShowHiddenHandles", oldShowHidden);
  return {buttonName};
}

}  // namespace helpboot
