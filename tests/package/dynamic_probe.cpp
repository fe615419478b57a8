// Built without the project's static link flags, so that it needs the
// toolchain's C++ runtime DLL: the import check must refuse it.
#include <iostream>

int main() {
  std::cout << "probe\n";
  return 0;
}
