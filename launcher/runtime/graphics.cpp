// Graphics objects drawn with FLTK.

#include "runtime.h"
#include "runtime_internal.h"

namespace rt {

namespace {
[[noreturn]] void notYet(const char* what) {
  throw RuntimeError(std::string(what) + ": not available yet");
}
}  // namespace

double figure(const Props&) { notYet("figure"); }
double dialog(const Props&) { notYet("dialog"); }
double uicontrol(double, const Props&) { notYet("uicontrol"); }
double axes(double, const Props&) { notYet("axes"); }
double text(double, const Props&) { notYet("text"); }
double image(double, const Props&) { notYet("image"); }
Value get(double, std::string_view) { notYet("get"); }
void set(double, std::string_view, const Value&) { notYet("set"); }
void set(double, const Props&) { notYet("set"); }
bool isHandle(double h) { return h == 0; }
std::vector<double> findobj(double) { notYet("findobj"); }
void deleteObject(double) { notYet("delete"); }
double gcf() { notYet("gcf"); }
Value gcbf() { return Value(); }
Value gcbo() { return Value(); }
Wrapped textwrap(double, const Value&, int) { notYet("textwrap"); }
void drawnow() {}
void uiwait(double) { notYet("uiwait"); }
void uiresume(double) {}

void detail::deleteAllFigures() {}

}  // namespace rt
