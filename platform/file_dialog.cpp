#include "platform/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "platform/streams.h"
#include "platform/thread.h"

namespace platform {
namespace {

FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

std::map<std::string, std::string>& FileTypes() {
  static std::map<std::string, std::string> types;
  return types;
}

// The folder the last save or export went to; the dialogs open there.
QString& LastFolder() {
  static QString folder = QDir::homePath();
  return folder;
}

// Runs the dialog code on the main context (a cooperative thread waits meanwhile).
template <class T, class F>
T OnMain(F f) {
  if (!CurrentThreadIsFiber()) return f();
  auto result = std::make_shared<T>();
  RunOnMainContext([result, f] { *result = f(); });
  return *result;
}

// The toolkit's own widget dialog: the same on every desktop, and no desktop service is asked.
void Common(QFileDialog& dialog) { dialog.setOption(QFileDialog::DontUseNativeDialog, true); }

FolderItemPtr AskOpenOnMain(const std::string& filter) {
  QFileDialog dialog(nullptr, QStringLiteral("Open"));
  Common(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!filter.empty() && filter != "any") dialog.setNameFilter(QString::fromStdString(filter));
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return nullptr;
  const QFileInfo info(chosen.first());
  if (!info.exists() || info.isDir()) return nullptr;
  return FolderItem::FromPath(info.absoluteFilePath().toStdString());
}

// A save dialog over the filters; the chosen path and the filter it was chosen under.
std::pair<std::string, int> AskSave(const QString& title, const std::vector<std::string>& filters,
                                    const std::string& defaultName) {
  QFileDialog dialog(nullptr, title);
  Common(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList names;
  for (const auto& f : filters) names << QString::fromStdString(f);
  if (!names.isEmpty()) dialog.setNameFilters(names);
  dialog.setDirectory(LastFolder());
  dialog.selectFile(QString::fromStdString(defaultName));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  if (dialog.exec() != QDialog::Accepted) return {"", -1};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {"", -1};
  const QFileInfo info(chosen.first());
  if (info.isDir()) return {"", -1};
  LastFolder() = info.absolutePath();
  return {info.absoluteFilePath().toStdString(), static_cast<int>(names.indexOf(dialog.selectedNameFilter()))};
}

struct ExportFormat {
  const char* filter;
  const char* extension;
  PictureFormat format;
};
const std::vector<ExportFormat>& ExportFormats() {
  static const std::vector<ExportFormat> formats = {
      {"PNG (*.png)", ".png", PictureFormat::PNG},   {"JPEG (*.jpg *.jpeg)", ".jpg", PictureFormat::JPEG},
      {"BMP (*.bmp)", ".bmp", PictureFormat::BMP},   {"TIFF (*.tif *.tiff)", ".tif", PictureFormat::TIFF},
      {"PSD (*.psd)", ".psd", PictureFormat::PSD},
  };
  return formats;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

FolderItemPtr GetOpenFolderItem(const std::string& filter) {
  return OnMain<FolderItemPtr>([filter] { return AskOpenOnMain(filter); });
}

void RegisterFileType(const std::string& name, const std::string& extension) { FileTypes()[name] = extension; }

std::string FileTypeFilter(const std::string& name) {
  const auto it = FileTypes().find(name);
  if (it == FileTypes().end()) return "";
  return it->second.empty() ? name + " (*)" : name + " (*" + it->second + ")";
}

FolderItemPtr GetSaveFolderItem(const std::string& fileTypeName, const std::string& defaultName) {
  const std::string filter = FileTypeFilter(fileTypeName);
  if (Responder()) {
    const std::string path = Responder()("save", filter, defaultName);
    return path.empty() ? nullptr : FolderItem::FromPath(path);
  }
  return OnMain<FolderItemPtr>([filter, defaultName]() -> FolderItemPtr {
    std::vector<std::string> filters;
    if (!filter.empty()) filters.push_back(filter);
    const auto chosen = AskSave(QStringLiteral("Save"), filters, defaultName);
    return chosen.first.empty() ? nullptr : FolderItem::FromPath(chosen.first);
  });
}

FolderItemPtr SelectFolder(const std::string& prompt) {
  if (Responder()) {
    const std::string path = Responder()("folder", "", "");
    return path.empty() ? nullptr : FolderItem::FromPath(path);
  }
  return OnMain<FolderItemPtr>([prompt]() -> FolderItemPtr {
    QFileDialog dialog(nullptr, QString::fromStdString(prompt.empty() ? std::string("Choose a folder") : prompt));
    Common(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return nullptr;
    const QFileInfo info(chosen.first());
    if (!info.isDir()) return nullptr;
    return FolderItem::FromPath(info.absoluteFilePath().toStdString());
  });
}

bool ExportPicture(const Picture& picture, const std::string& defaultName) {
  std::vector<std::string> filters;
  for (const auto& f : ExportFormats()) filters.push_back(f.filter);
  std::string path;
  int chosenFilter = -1;
  if (Responder()) {
    std::string joined;
    for (const auto& f : filters) joined += (joined.empty() ? "" : ";;") + f;
    path = Responder()("export", joined, defaultName);
  } else {
    const auto chosen = OnMain<std::pair<std::string, int>>(
        [filters, defaultName] { return AskSave(QStringLiteral("Export"), filters, defaultName); });
    path = chosen.first;
    chosenFilter = chosen.second;
  }
  if (path.empty()) return false;

  // The name's extension picks the format; a name without a known one takes the chosen filter's
  // format and extension.
  const ExportFormat* format = nullptr;
  const std::string lower = Lower(path);
  for (const auto& f : ExportFormats())
    if (EndsWith(lower, f.extension) || (f.format == PictureFormat::JPEG && EndsWith(lower, ".jpeg")) ||
        (f.format == PictureFormat::TIFF && EndsWith(lower, ".tiff")))
      format = &f;
  if (!format) {
    format = &ExportFormats()[chosenFilter >= 0 && chosenFilter < static_cast<int>(ExportFormats().size())
                                  ? chosenFilter
                                  : 0];
    path += format->extension;
  }
  const std::string bytes = EncodePicture(picture, format->format);
  if (bytes.empty()) throw IOException("the picture could not be encoded");
  WriteFileAtomically(path, bytes, 0644);
  return true;
}

void SetFileDialogTestResponder(FileDialogResponder responder) { Responder() = std::move(responder); }

}  // namespace platform
