#include "common/client_main.h"

#include <cstdio>
#include <exception>

#include "common/file_system.h"
#include "common/heap.h"
#include "common/run_client.h"
#include "common/system_code_page.h"
#include "soap/soap_client.h"
#include "window/status_window.h"

namespace remcalc {
namespace {

class Form1Window : public ClientWindow {
 public:
  void setCaption(const std::string& caption) override {
    window().setCaption(caption);
  }
  void setLabel(const std::string& label) override { window().setLabel(label); }
  void show() override { window().show(); }

 private:
  // Built on first use, as the run first touches it after reading TXT.txt.
  StatusWindow& window() {
    if (!window_) window_ = std::make_unique<StatusWindow>();
    return *window_;
  }
  std::unique_ptr<StatusWindow> window_;
};

// Sets up one part of the platform; a part that cannot be set up keeps its
// default (the trace off, Windows-1252, the '.' separator).
template <typename Step>
void setUp(Step&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

int clientMain(const std::string& commandLine, const OperationTable& table) {
  keepLargeBuffersInTheHeap();
  ClientPlatform platform;
  setUp([&] { platform.codePage = systemCodePage(); });
  setUp([&] { platform.numbers = NumberFormat::fromEnvironment(platform.codePage); });
  setUp([&] { platform.trace = RunTrace::fromEnvironment(); });
  setUp([&] {
    StatusWindow::reportProblemsTo([&platform](const std::string& problem) {
      platform.trace.note("status window: " + problem);
    });
  });
  platform.createObject = [&platform](const std::string& progId) {
    return soap::createObject(
        progId, platform.trace.on() ? &platform.trace : nullptr);
  };
  // The window is destroyed after the run: it stays up until the end.
  Form1Window window;
  platform.window = &window;
  try {
    RemoteOperation operation(table);
    runClient(operation, commandLine, platform);
  } catch (const std::exception&) {
    // runClient throws nothing; should it ever, the host still needs the
    // flag that ends its wait.
    if (std::FILE* end = openFile(platform.directory / "end.txt",
                                  FileMode::write)) {
      std::fclose(end);
    }
  }
  return 0;
}

}  // namespace remcalc
