#include "common/client_main.h"

#include <cstdio>
#include <exception>

#include "common/command_line.h"
#include "common/file_system.h"
#include "common/heap.h"
#include "common/run_client.h"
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

}  // namespace

int clientMain(int argc, char** argv, const OperationTable& table) {
  keepLargeBuffersInTheHeap();
  // The window is destroyed after the run: it stays up until the end.
  Form1Window window;
  ClientPlatform platform;
  platform.numbers = NumberFormat::fromEnvironment();
  platform.trace = RunTrace::fromEnvironment();
  platform.createObject = [&platform](const std::string& progId) {
    return soap::createObject(
        progId, platform.trace.on() ? &platform.trace : nullptr);
  };
  platform.window = &window;
  try {
    RemoteOperation operation(table);
    runClient(operation, programArguments(argc, argv), platform);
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
