#include "common/client_main.h"

#include <cstdio>
#include <exception>

#include <malloc.h>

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
  // A large call's buffers (the request, the reply, its element tree, the
  // vectors) follow one another, each tens of megabytes. Kept in the heap
  // rather than mapped and unmapped one by one, a freed buffer's pages are
  // taken up by the next one instead of being faulted in afresh; the
  // process is short-lived, so nothing is given back before it ends.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // The window is destroyed after the run: it stays up until the end.
  Form1Window window;
  ClientPlatform platform;
  platform.numbers = NumberFormat::fromEnvironment();
  platform.createObject = [](const std::string& progId) {
    return soap::createObject(progId);
  };
  platform.window = &window;
  try {
    RemoteOperation operation(table);
    runClient(operation, commandLineText(argc, argv), platform);
  } catch (const std::exception&) {
    // runClient throws nothing; should it ever, the host still needs the
    // flag that ends its wait.
    if (std::FILE* end = std::fopen("end.txt", "wb")) std::fclose(end);
  }
  return 0;
}

}  // namespace remcalc
