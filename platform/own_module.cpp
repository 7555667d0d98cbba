#include "platform/own_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "platform/log.h"

namespace platform {

void* OwnModuleEntry(const std::string& file, const char* entry, const char* builtPath, const std::string& failure) {
  QStringList candidates;
  if (QCoreApplication::instance())
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/") + QString::fromStdString(file));
  if (builtPath && *builtPath) candidates << QString::fromUtf8(builtPath);
  std::string why = "no " + file;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    // Kept for the run: nothing is unloaded.
    auto* library = new QLibrary(path);
    if (void* f = reinterpret_cast<void*>(library->resolve(entry))) return f;
    why = library->errorString().toStdString();
    delete library;
  }
  DebugLog(failure + " (" + why + ")");
  return nullptr;
}

}  // namespace platform
