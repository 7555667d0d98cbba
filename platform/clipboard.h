#pragma once
// The desktop clipboard (the CLIPBOARD selection on X11). A new object opens it; reads look at the
// desktop's current content. Writes collect in the object and reach the desktop together, replacing
// whatever it held, when the object is closed (or released while open).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace platform {

class Clipboard {
 public:
  Clipboard();
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  bool TextAvailable() const;
  std::string Text() const;  // UTF-8; "" when there is no text
  void SetText(const std::string& utf8);

  bool PictureAvailable() const;
  PicturePtr Picture() const;  // nullptr when there is none or it cannot be decoded
  // The file bytes of a picture that another program offers, for the caller to decode where it
  // likes: those of the first offered picture format whose bytes are one of ours (PNG first), empty
  // when none is. Nothing for a picture set in this process, which Picture() gives whole.
  std::optional<std::string> PictureBytes() const;
  // With its mask as transparency. fileBytes, when given, are the picture's own file bytes: a
  // PNG, JPEG, GIF, BMP or TIFF is offered under its type as it is, so a program that asks for
  // that type gets it without an encode (any other type is encoded when asked for).
  void SetPicture(const PicturePtr& picture, std::string_view fileBytes = {});

  // Private flavours by a four-letter type such as "MyCp", kept under a MIME type of ours so that
  // other copies of the program see them and other programs leave them alone.
  bool RawDataAvailable(const std::string& type) const;
  std::string RawData(const std::string& type) const;
  void AddRawData(const std::string& bytes, const std::string& type);

  // Publishes what was written (nothing when nothing was). The object stays usable for reading.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// A marker that moves on every change of the clipboard's content, ours or another program's.
// It starts at 1 and never becomes 0. Our own write moves it once, before Close returns, so a
// writer can note the value its write produced.
int32_t ClipboardChangeCount();

// Whether the desktop announces every change of the clipboard's owner as it happens (X11 with the
// XFIXES extension), so that a watcher can look at once instead of polling.
bool ClipboardChangesAnnounced();
// Called on the event loop after each announced change, once the marker has moved (ours included).
// One listener; an empty function removes it.
void SetClipboardChangeListener(std::function<void()> listener);

// The MIME type that holds a private flavour.
std::string ClipboardFlavourMime(const std::string& type);

}  // namespace platform
