#include "platform/own_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>
#include <vector>

#include "platform/log.h"

namespace platform {

void* OwnModuleEntry(const std::string& file, const char* entry, const char* builtPath, const std::string& failure) {
  static std::mutex mutex;  // a worker may be first to need a module
  std::lock_guard<std::mutex> lock(mutex);
  QStringList candidates;
  if (QCoreApplication::instance())
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/") + QString::fromStdString(file));
  if (builtPath && *builtPath) candidates << QString::fromUtf8(builtPath);
  std::string why = "no " + file;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    auto* library = new QLibrary(path);
    if (void* f = reinterpret_cast<void*>(library->resolve(entry))) {
      // Kept for the run, never unloaded (nor destroyed after Qt's own state at the exit).
      static auto* const kept = new std::vector<QLibrary*>;
      kept->push_back(library);
      return f;
    }
    why = library->errorString().toStdString();
    delete library;
  }
  DebugLog(failure + " (" + why + ")");
  return nullptr;
}

}  // namespace platform
