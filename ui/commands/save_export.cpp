// Saving a clip to a file the user chooses: its text or picture bytes as they are, its raw
// message, or its picture through the export dialog.
#include <cstdio>
#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/app.h"
#include "core/core_state.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/file_dialog.h"
#include "platform/picture_codecs.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "plugins/picture_encoders.h"
#include "plugins/run_aside.h"
#include "sync/picture_types.h"
#include "ui/commands/save_names.h"
#include "ui/main/sync_win.h"

namespace {

void EnsureFileTypes() {
  static bool done = false;
  if (done) return;
  for (const auto& t : FileTypes1()) platform::RegisterFileType(t.name, t.extensions);
  done = true;
}

std::string SaveFailedText() {
  return platform::SystemGetLocalizedString("SyncWin.kSaveFailed", "The file could not be saved.");
}

// Writes the bytes in one go; a failure is told with its reason and leaves any old file whole.
void WriteOrTell(const platform::FolderItemPtr& file, std::string_view bytes) {
  try {
    platform::WriteDocumentFile(file->NativePath(), bytes);
  } catch (const platform::RuntimeException& e) {
    platform::DebugLog("SaveFile: the file could not be written");
    platform::MsgBox(SaveFailedText() + "\n" + file->NativePath() + "\n" + e.what());
  }
}

// The export's file bytes, encoded on a worker while a command thread waits: GIF by the image
// library's encoder, as the Format > GIF transform writes it, the others by the platform's.
std::string EncodeForExport(const platform::Picture& picture, platform::PictureFormat format) {
  return plugins::ResultAside([copy = picture.Clone(), format] {
    if (format == platform::PictureFormat::GIF) return plugins::PictureToStringMBS(copy, nullptr, "gif ", 1024, 24);
    return platform::EncodePicture(*copy, format);
  });
}

void ExportOrTell(const platform::PicturePtr& picture, const std::string& name,
                  platform::PictureFormat initial = platform::PictureFormat::PNG) {
  if (!picture) return;
  try {
    platform::ExportPicture(*picture, name, initial, EncodeForExport);
  } catch (const platform::RuntimeException& e) {
    platform::DebugLog("ExportPicture: the picture could not be written");
    platform::MsgBox(SaveFailedText() + "\n" + e.what());
  }
}

// The type code of picture bytes: the clip's own, else the one the bytes announce.
std::string CodeOf(const ClipBytes& bytes, const std::string& type) {
  return type.empty() ? SnapquilModule::CheckFileType(bytes) : type;
}

// Bytes that Save writes as they are (JPEG, PNG, TIFF); any other picture goes to the export.
bool SavedAsBytes(const ClipBytes& bytes, const std::string& type) {
  const std::string code = CodeOf(bytes, type);
  return !bytes.empty() && (code == "JPEG" || code == "PNGf" || code == "TIFF");
}

}  // namespace

std::string DefaultFileName(const std::string& title) {
  std::string name;
  // Whole characters only: separators, control characters and invalid bytes go.
  const std::string text = platform::IsValidUTF8(title) ? title : std::string();
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') continue;
    name += static_cast<char>(c);
  }
  // No leading dots or blanks (a hidden file, a name that starts the path elsewhere).
  const auto first = name.find_first_not_of(". ~-\t");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // At most 200 bytes, cut before a whole character.
  if (name.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? DateStampName() : name;
}

std::string DateStampName() {
  const platform::Date now;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  return stamp;
}

void SyncWin::DoDataSave(int32_t row) {
  const auto clip = ClipAt(row);
  if (!clip) return;
  EnsureFileTypes();
  const std::string name = DefaultFileName(clip->mTitle);
  if (clip->HoldsText()) {
    const std::string bytes(clip->TextView());  // as it stands now; the dialog lets other code run
    const auto file = platform::GetSaveFolderItem("TextFile", name + ".txt");
    if (!file || FindClipRow(clip) < 0) return;
    WriteOrTell(file, bytes);
    return;
  }
  // A picture is decoded (aside, while a command thread waits) only for the export: the bytes
  // of a JPEG, PNG or TIFF clip are written as they are.
  const ClipBytes bytes = clip->mStrPic;
  const std::string type = clip->mFileType;
  SaveImageData(bytes, SavedAsBytes(bytes, type) ? nullptr : clip->GetPicture(), name, type);
}

void SyncWin::SaveImageData(ClipBytes bytes, const platform::PicturePtr& picture, const std::string& title,
                            const std::string& type) {
  EnsureFileTypes();
  const std::string name = DefaultFileName(title);
  if (bytes.empty()) {
    ExportOrTell(picture, name);
    return;
  }
  const std::string code = CodeOf(bytes, type);
  std::string fileType, extension;
  if (code == "JPEG") {
    fileType = "JPEGFile", extension = ".jpg";
  } else if (code == "PNGf") {
    fileType = "PNGFile", extension = ".png";
  } else if (code == "TIFF") {
    fileType = "TIFFile", extension = ".tif";
  } else {
    // The export starts on the clip's own format.
    const auto initial = code == "GIFf"   ? platform::PictureFormat::GIF
                         : code == "8BPS" ? platform::PictureFormat::PSD
                         : code == "BMPf" ? platform::PictureFormat::BMP
                                          : platform::PictureFormat::PNG;
    ExportOrTell(picture, name, initial);
    return;
  }
  // The bytes as they stand now (held here, whatever the clip does while the dialog lets other code
  // run).
  const auto file = platform::GetSaveFolderItem(fileType, name + extension);
  if (!file) return;
  WriteOrTell(file, bytes);
}

void SyncWin::DoDataSaveRawData(int32_t row) {
  const auto clip = ClipAt(row);
  if (!clip || clip->mRaw.empty()) return;
  EnsureFileTypes();
  const ClipBytes raw = clip->mRaw;  // held as it stands now
  const auto file = platform::GetSaveFolderItem("HexFile", "Untitled.bin");
  if (!file || FindClipRow(clip) < 0) return;
  WriteOrTell(file, raw);
}

void SyncWin::DoDataExport(int32_t row) {
  const auto clip = ClipAt(row);
  if (!clip) return;
  const auto picture = clip->GetPicture();
  if (!picture) return;  // a text clip: nothing to export
  ExportOrTell(picture, DefaultFileName(clip->mTitle));
}

void SyncWin::DoDataExportToFolder(int32_t row, const platform::FolderItemPtr&) {
  // Looks the clip up and writes nothing.
  (void)ClipAt(row);
}
