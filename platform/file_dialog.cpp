#include "platform/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include <memory>

#include "platform/thread.h"

namespace platform {
namespace {

FolderItemPtr AskOnMain(const std::string& filter) {
  QFileDialog dialog(nullptr, QStringLiteral("Open"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The toolkit's own dialog: the same on every desktop, and no desktop service is asked.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (!filter.empty() && filter != "any") dialog.setNameFilter(QString::fromStdString(filter));
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return nullptr;
  const QFileInfo info(chosen.first());
  if (!info.exists() || info.isDir()) return nullptr;
  return FolderItem::FromPath(info.absoluteFilePath().toStdString());
}

}  // namespace

FolderItemPtr GetOpenFolderItem(const std::string& filter) {
  if (!CurrentThreadIsFiber()) return AskOnMain(filter);
  // The thread may be unwound while the dialog is open: the job keeps its own copies.
  auto result = std::make_shared<FolderItemPtr>();
  RunOnMainContext([result, filter] { *result = AskOnMain(filter); });
  return *result;
}

}  // namespace platform
