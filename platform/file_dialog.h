#pragma once
// The file dialogs: open a file, save a file, choose a folder, and the picture export (a format
// and a file chosen in one dialog, the picture encoded and written).
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/picture.h"

namespace platform {

// Lets the user choose one existing file and returns it; nullptr when the dialog was cancelled.
// filter names the kinds of file offered: "" or "any" for every file. Like every modal window it
// runs on the main context, a cooperative thread waiting meanwhile.
FolderItemPtr GetOpenFolderItem(const std::string& filter);

// A file type that save dialogs offer: registered once by name, with its extension (".txt").
void RegisterFileType(const std::string& name, const std::string& extension);
// The dialog's filter for a registered type ("TextFile (*.txt)"); "" for a name never registered.
std::string FileTypeFilter(const std::string& name);

// The save dialog: the default name in the name field, in the last folder used (the home folder
// at first); the registered type's filter. Returns the chosen file (it may exist: the dialog asked
// before replacing it), nullptr on Cancel.
FolderItemPtr GetSaveFolderItem(const std::string& fileTypeName, const std::string& defaultName);

// The folder chooser: the chosen folder, nullptr on Cancel.
FolderItemPtr SelectFolder(const std::string& prompt);

// The picture export: the user chooses a format (PNG, JPEG, BMP, TIFF, PSD) and a file; the
// picture is encoded in that format and written in one go (the old file stays whole on failure).
// True when a file was written; false on Cancel. A failed encode or write throws IOException.
bool ExportPicture(const Picture& picture, const std::string& defaultName);

// Tests: while set, the dialogs above show nothing and ask the responder instead. It gets the
// dialog's kind ("save", "folder", "export"), its filter (the export's filters joined by ";;")
// and its default name, and answers a path ("" for Cancel; for the export, the path's extension
// picks the format).
using FileDialogResponder =
    std::function<std::string(const std::string& kind, const std::string& filter, const std::string& defaultName)>;
void SetFileDialogTestResponder(FileDialogResponder responder);

}  // namespace platform
