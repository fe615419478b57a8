// The GoogleTest main of module tests. Each argument
//   --module=<name>=<file>
// loads that module file and registers it under the name before the tests
// run, in place of the copy linked into the program; the same tests then
// run against the module as the shared library a host loads.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <string_view>

#include "mex_host.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kOption = "--module=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=', kOption.size());
    if (!arg.starts_with(kOption) || equals == std::string_view::npos) {
      std::cerr << "usage: " << argv[0]
                << " [gtest options] [--module=<name>=<file>]...\n";
      return 2;
    }
    const std::string_view name = arg.substr(kOption.size(), equals - kOption.size());
    std::string error;
    if (!orovela::mexhost::loadModule(name, std::string(arg.substr(equals + 1)), error)) {
      std::cerr << error << "\n";
      return 2;
    }
    std::cout << "module " << name << " loaded from " << arg.substr(equals + 1) << "\n";
  }
  return RUN_ALL_TESTS();
}
