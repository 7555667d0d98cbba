#include "platform/application.h"
#include "platform/log.h"

namespace {

// Stands in for the application object until the core's App takes its place.
class StartApp : public platform::Application {
 public:
  using Application::Application;

 protected:
  void Open() override { platform::DebugLog("Open"); }
  void Close() override { platform::DebugLog("Close"); }
};

}  // namespace

int main(int argc, char** argv) {
  StartApp app(argc, argv);
  return app.Run();
}
