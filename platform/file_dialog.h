#pragma once
// The file dialogs: open a file, save a file, choose a folder, and the picture export (a format
// and a file chosen in one dialog, the picture encoded and written).
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"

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
// at first); the registered type's filter. A name typed without the type's extension gets it
// (".jpeg" counts for ".jpg", ".tiff" for ".tif"), and the question before replacing a file is
// asked for that final name. Returns the file to write (it may exist: the user agreed to replace
// it), nullptr on Cancel.
FolderItemPtr GetSaveFolderItem(const std::string& fileTypeName, const std::string& defaultName);

// The folder chooser: the chosen folder, nullptr on Cancel.
FolderItemPtr SelectFolder(const std::string& prompt);

// The picture export: the user chooses a format (PNG, JPEG, GIF when an encoder is given, BMP,
// TIFF, PSD; initial chosen first) and a file; the name offered is defaultName with the initial
// format's extension. A name whose extension names a format is written in that format, any other
// gets the chosen format's extension; replacing a file is asked for that final name. The picture
// is encoded (by encode when given, else by EncodePicture) and written in one go
// (WriteDocumentFile). True when a file was written; false on Cancel. A failed encode or write
// throws IOException whose text is the path, a line break and the reason.
bool ExportPicture(const Picture& picture, const std::string& defaultName,
                   PictureFormat initial = PictureFormat::PNG,
                   const std::function<std::string(const Picture&, PictureFormat)>& encode = {});

// Tests: while set, the dialogs above show nothing and ask the responder instead. It gets the
// dialog's kind ("save", "folder", "export"), its filter (the export's filters joined by ";;")
// and its default name, and answers a path ("" for Cancel). The path is taken as typed: the
// extension rules above apply to it, no question is asked.
using FileDialogResponder =
    std::function<std::string(const std::string& kind, const std::string& filter, const std::string& defaultName)>;
void SetFileDialogTestResponder(FileDialogResponder responder);

}  // namespace platform
