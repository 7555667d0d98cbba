#include "platform/file_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QString>
#include <QStyle>
#include <QTreeView>

#include <unistd.h>

#include <algorithm>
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

// The file list's size, type and date columns as wide as their texts (the toolkit's own widths cut
// them: "13....KiB", "GIF...age"), the names taking the rest, and the dialog made wider by what
// the widest texts of those columns need beyond the toolkit's widths.
void ColumnsThatRead(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  QHeaderView* header = view->header();
  if (header->count() < 4) return;
  const QFontMetrics fm(view->font());
  const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  const QLocale locale = QLocale::system();
  const QMimeDatabase mime;
  QStringList types = {QFileDialog::tr("Folder")};
  for (const char* name :
       {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/tiff", "image/vnd.adobe.photoshop", "text/plain"})
    types << mime.mimeTypeForName(QLatin1String(name)).comment();
  const QStringList widest[] = {
      {locale.formattedDataSize(1048575), locale.formattedDataSize(1023)},
      types,
      {locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat)},
  };
  int more = 0;
  for (int column = 1; column <= 3; ++column) {
    int need = header->sectionSizeHint(column);
    for (const QString& text : widest[column - 1]) need = std::max(need, fm.horizontalAdvance(text) + margins);
    more += std::max(0, need - header->sectionSize(column));
  }
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  const QSize size = dialog.sizeHint();
  dialog.resize(size.width() + more, size.height());
}

// The toolkit's own widget dialog: the same on every desktop, and no desktop service is asked.
void Common(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  ColumnsThatRead(dialog);
}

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

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct ExportFormat {
  const char* filter;
  std::vector<std::string> extensions;  // the first is the one added to a name without one
  PictureFormat format;
};
const std::vector<ExportFormat>& ExportFormats() {
  static const std::vector<ExportFormat> formats = {
      {"PNG (*.png)", {".png"}, PictureFormat::PNG},
      {"JPEG (*.jpg *.jpeg)", {".jpg", ".jpeg"}, PictureFormat::JPEG},
      {"GIF (*.gif)", {".gif"}, PictureFormat::GIF},
      {"BMP (*.bmp)", {".bmp"}, PictureFormat::BMP},
      {"TIFF (*.tif *.tiff)", {".tif", ".tiff"}, PictureFormat::TIFF},
      {"PSD (*.psd)", {".psd"}, PictureFormat::PSD},
  };
  return formats;
}

// The export format a name's extension names; nullptr for none.
const ExportFormat* FormatOfName(const std::string& path) {
  const std::string lower = Lower(path);
  for (const auto& f : ExportFormats())
    for (const auto& e : f.extensions)
      if (EndsWith(lower, e)) return &f;
  return nullptr;
}

// The name a save of the type writes: the typed name when it ends with the type's extension (or
// one naming the same kind of file: ".jpeg" for ".jpg"), else the name with the extension added.
std::string WithExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  std::vector<std::string> same = {Lower(extension)};
  for (const auto& f : ExportFormats())
    if (f.extensions.front() == same.front()) same = f.extensions;
  const std::string lower = Lower(path);
  for (const auto& e : same)
    if (EndsWith(lower, e)) return path;
  return path + extension;
}

// The name an export writes: a name whose extension names a format keeps it (and that format is
// written), any other takes the chosen format's extension.
std::pair<std::string, const ExportFormat*> ExportTarget(const std::string& path, int chosenFilter) {
  if (const ExportFormat* named = FormatOfName(path)) return {path, named};
  const auto& formats = ExportFormats();
  const ExportFormat* chosen = &formats[chosenFilter >= 0 && chosenFilter < static_cast<int>(formats.size())
                                            ? static_cast<std::size_t>(chosenFilter)
                                            : 0];
  return {path + chosen->extensions.front(), chosen};
}

// The save dialog whose questions are asked for the name that will be written: the name as
// typed, with the extension the type adds. Replacing a file is asked for that name.
class SaveDialog : public QFileDialog {
 public:
  using Final = std::function<std::string(const std::string& typed, int filter)>;
  SaveDialog(const QString& title, Final final) : QFileDialog(nullptr, title), mFinal(std::move(final)) {
    Common(*this);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, true);  // asked below, for the final name
    setObjectName(QStringLiteral("SaveDialog"));
  }
  const std::string& Chosen() const { return mChosen; }
  int ChosenFilter() const { return mFilter; }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return;
    const QFileInfo typed(files.first());
    if (typed.isDir()) {
      QFileDialog::accept();  // moves into the folder
      return;
    }
    const int filter = static_cast<int>(nameFilters().indexOf(selectedNameFilter()));
    const std::string final = mFinal(typed.absoluteFilePath().toStdString(), filter);
    const QString finalPath = QString::fromStdString(final);
    const QFileInfo info(finalPath);
    const QByteArray encoded = QFile::encodeName(info.fileName());
    const long nameMax = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    if (encoded.size() > (nameMax > 0 ? nameMax : 255)) {
      QMessageBox::warning(this, windowTitle(), QStringLiteral("The name \u201c%1\u201d is too long.").arg(info.fileName()));
      return;
    }
    if (info.isDir()) {
      QMessageBox::warning(this, windowTitle(), QStringLiteral("\u201c%1\u201d is a folder.").arg(info.fileName()));
      return;
    }
    if (info.exists() || info.isSymLink()) {
      if (QMessageBox::warning(this, windowTitle(),
                               QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    }
    mChosen = final;
    mFilter = filter;
    QFileDialog::accept();
  }

 private:
  Final mFinal;
  std::string mChosen;
  int mFilter = -1;
};

// A save dialog over the filters, the one at initial chosen; the path to write (final of the
// typed name and the chosen filter) and that filter's index, {"", -1} on Cancel.
std::pair<std::string, int> AskSave(const QString& title, const std::vector<std::string>& filters, int initial,
                                    const std::string& defaultName, const SaveDialog::Final& final) {
  SaveDialog dialog(title, final);
  QStringList names;
  for (const auto& f : filters) names << QString::fromStdString(f);
  if (!names.isEmpty()) dialog.setNameFilters(names);
  if (initial >= 0 && initial < names.size()) dialog.selectNameFilter(names[initial]);
  dialog.setDirectory(LastFolder());
  dialog.selectFile(QString::fromStdString(defaultName));
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().empty()) return {"", -1};
  LastFolder() = QFileInfo(QString::fromStdString(dialog.Chosen())).absolutePath();
  return {dialog.Chosen(), dialog.ChosenFilter()};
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
  const auto type = FileTypes().find(fileTypeName);
  const std::string extension = type == FileTypes().end() ? std::string() : type->second;
  if (Responder()) {
    const std::string path = Responder()("save", filter, defaultName);
    return path.empty() ? nullptr : FolderItem::FromPath(WithExtension(path, extension));
  }
  return OnMain<FolderItemPtr>([filter, extension, defaultName]() -> FolderItemPtr {
    std::vector<std::string> filters;
    if (!filter.empty()) filters.push_back(filter);
    const auto chosen = AskSave(QStringLiteral("Save"), filters, 0, defaultName,
                                [extension](const std::string& typed, int) { return WithExtension(typed, extension); });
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

bool ExportPicture(const Picture& picture, const std::string& defaultName, PictureFormat initial,
                   const std::function<std::string(const Picture&, PictureFormat)>& encode) {
  std::vector<std::string> filters;
  int initialFilter = 0;
  for (const auto& f : ExportFormats()) {
    if (f.format == PictureFormat::GIF && !encode) continue;
    if (f.format == initial) initialFilter = static_cast<int>(filters.size());
    filters.push_back(f.filter);
  }
  // The filter index among the offered ones to the index in ExportFormats().
  const auto formatIndex = [&filters](int filter) {
    if (filter < 0 || filter >= static_cast<int>(filters.size())) return -1;
    for (std::size_t i = 0; i < ExportFormats().size(); ++i)
      if (filters[static_cast<std::size_t>(filter)] == ExportFormats()[i].filter) return static_cast<int>(i);
    return -1;
  };
  const std::string offered =
      defaultName + ExportFormats()[static_cast<std::size_t>(formatIndex(initialFilter))].extensions.front();
  std::string path;
  int chosenFilter = initialFilter;
  if (Responder()) {
    std::string joined;
    for (const auto& f : filters) joined += (joined.empty() ? "" : ";;") + f;
    path = Responder()("export", joined, offered);
  } else {
    const auto chosen = OnMain<std::pair<std::string, int>>([filters, initialFilter, offered, formatIndex] {
      return AskSave(QStringLiteral("Export"), filters, initialFilter, offered,
                     [formatIndex](const std::string& typed, int filter) {
                       return ExportTarget(typed, formatIndex(filter)).first;
                     });
    });
    path = chosen.first;
    chosenFilter = chosen.second;
  }
  if (path.empty()) return false;

  const auto [target, format] = ExportTarget(path, formatIndex(chosenFilter));
  const std::string bytes = encode ? encode(picture, format->format) : EncodePicture(picture, format->format);
  if (bytes.empty()) throw IOException(target + "\nThe picture could not be encoded in that format.");
  try {
    WriteDocumentFile(target, bytes);
  } catch (const IOException& e) {
    throw IOException(target + "\n" + e.what());
  }
  return true;
}

void SetFileDialogTestResponder(FileDialogResponder responder) { Responder() = std::move(responder); }

}  // namespace platform
