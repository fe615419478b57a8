// The clients' status window Form1: a caption and one label, Label1, that
// ask the user to wait while the server calculates.
//
// The window is shown without waiting, painted once and not serviced again:
// while the call runs it is neither repainted nor responsive, and it stays
// on screen until the process ends. Texts are UTF-8 and shown as written
// ("@" is an ordinary character). The label's font is the largest, from
// 11 down to 8 pixels, at which its text fits the label's box on one line;
// a text too long even then is wrapped and takes the window's height
// below the label.
#ifndef OROVELA_CLIENTS_WINDOW_STATUS_WINDOW_H_
#define OROVELA_CLIENTS_WINDOW_STATUS_WINDOW_H_

#include <functional>
#include <memory>
#include <string>

namespace remcalc {

class StatusWindow {
 public:
  static constexpr const char* kCaption = "Calculo remoto...";
  static constexpr const char* kLabel =
      "Procesando en el servidor; por favor espere...";
  // Client area and label geometry in pixels (96 dots per inch).
  static constexpr int kWidth = 304, kHeight = 63;
  static constexpr int kLabelX = 40, kLabelY = 24, kLabelWidth = 241,
                       kLabelHeight = 17;

  // Builds the window with its built-in texts; needs no display.
  StatusWindow();
  ~StatusWindow();
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;

  void setCaption(const std::string& caption);
  void setLabel(const std::string& label);
  std::string caption() const;
  std::string label() const;

  // Shows the window (not modal) and processes pending window events until
  // it has painted once (for at most about a second). Throws
  // std::runtime_error, and leaves the process running, when no display
  // can be opened (DISPLAY unset, or the server unreachable).
  void show();

  // True once the window has painted.
  bool painted() const;

  // The label's font size in pixels (chosen by show()).
  int labelSize() const;

  // Where the windowing library's warnings and errors go, one text each,
  // from now on. Without it they go where the library sends them: standard
  // error on X11 and, for errors on Windows, a message box that would wait
  // for the user in the middle of a run. From then on a failure the library
  // treats as fatal (the display lost, WM_QUIT) is reported to `sink` too
  // and thrown as std::runtime_error out of the call that met it (show()),
  // where the library would end the process; the window then touches the
  // display no more, not even when it is destroyed.
  static void reportProblemsTo(std::function<void(const std::string&)> sink);

 private:
  void fitLabel();

  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
};

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_WINDOW_STATUS_WINDOW_H_
