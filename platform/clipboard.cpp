#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"

namespace platform {

namespace {
int32_t gChanges = 1;
bool gWatching = false;
std::function<void()> gListener;

QClipboard* Desktop() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) throw RuntimeException("Clipboard: no application object");
  QClipboard* cb = QGuiApplication::clipboard();
  if (!gWatching) {
    gWatching = true;
    QObject::connect(cb, &QClipboard::dataChanged, app, [] {
      gChanges = gChanges == INT32_MAX ? 1 : gChanges + 1;
      if (gListener) {
        // A copy: the listener may replace itself.
        std::function<void()> listener = gListener;
        listener();
      }
    });
  }
  return cb;
}

// On X11, whether another program (or this one) holds the clipboard. Nobody holding it, there is
// nothing to read, and asking Qt would only load every picture format's plug-in (its X11 clipboard
// lists the picture formats it could convert to at every question).
bool HeldOnX11() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return true;  // not X11: Qt's own clipboard answers
  static const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  return XGetSelectionOwner(display, clipboard) != 0;
}

const QMimeData* Content() {
  QClipboard* board = Desktop();
  return HeldOnX11() ? board->mimeData(QClipboard::Clipboard) : nullptr;
}
}  // namespace

std::string ClipboardFlavourMime(const std::string& type) {
  std::string mime = "application/x-snapquil-";
  for (unsigned char c : type) {
    // Keep the MIME name a plain token whatever the type's bytes are.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')
      mime += char(c);
    else if (c >= 'A' && c <= 'Z')
      mime += char(c - 'A' + 'a');
    else
      mime += '_';
  }
  return mime;
}

bool ClipboardChangesAnnounced() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  Display* dpy = x11 ? x11->display() : nullptr;
  int opcode = 0, event = 0, error = 0;
  return dpy && XQueryExtension(dpy, "XFIXES", &opcode, &event, &error);
}

void SetClipboardChangeListener(std::function<void()> listener) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) Desktop();
  gListener = std::move(listener);
}

int32_t ClipboardChangeCount() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) Desktop();
  return gChanges;
}

struct Clipboard::Impl {
  std::unique_ptr<QMimeData> pending;
  QMimeData& Pending() {
    if (!pending) pending = std::make_unique<QMimeData>();
    return *pending;
  }
};

Clipboard::Clipboard() : mImpl(std::make_unique<Impl>()) { Desktop(); }

Clipboard::~Clipboard() {
  try {
    Close();
  } catch (...) {
  }
}

bool Clipboard::TextAvailable() const {
  const QMimeData* m = Content();
  return m && m->hasText();
}

std::string Clipboard::Text() const {
  const QMimeData* m = Content();
  if (!m || !m->hasText()) return {};
  return m->text().toStdString();
}

void Clipboard::SetText(const std::string& utf8) { mImpl->Pending().setText(QString::fromStdString(utf8)); }

bool Clipboard::PictureAvailable() const {
  const QMimeData* m = Content();
  return m && m->hasImage();
}

namespace {
// A picture offered as file bytes (another program's; PNG first): the bytes of the first format
// that is one of ours, empty when none is. Nothing when no format offers bytes (a picture set in
// this process).
std::optional<std::string> OfferedPictureBytes(const QMimeData& m) {
  QStringList formats = m.formats();
  std::stable_partition(formats.begin(), formats.end(), [](const QString& f) { return f == "image/png"; });
  bool offeredBytes = false;
  for (const QString& f : formats) {
    if (!f.startsWith("image/")) continue;
    offeredBytes = true;
    const QByteArray bytes = m.data(f);
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (SniffPictureFormat(view)) return std::string(view);
  }
  if (offeredBytes) return std::string();
  return std::nullopt;
}
}  // namespace

std::optional<std::string> Clipboard::PictureBytes() const {
  const QMimeData* m = Content();
  if (!m || !m->hasImage()) return std::string();
  return OfferedPictureBytes(*m);
}

PicturePtr Clipboard::Picture() const {
  const QMimeData* m = Content();
  if (!m || !m->hasImage()) return nullptr;
  // A picture offered as file bytes goes through our codecs and their limits; only a picture set
  // in this process comes whole.
  if (const std::optional<std::string> bytes = OfferedPictureBytes(*m))
    return bytes->empty() ? nullptr : DecodePicture(*bytes);
  QImage image = qvariant_cast<QImage>(m->imageData());
  if (image.isNull()) return nullptr;
  return FromQImage(image);
}

void Clipboard::SetPicture(const PicturePtr& picture, std::string_view fileBytes) {
  if (!picture) throw NilObjectException("Clipboard.Picture");
  mImpl->Pending().setImageData(ToQImage(*picture));
  const char* mime = nullptr;
  switch (SniffPictureFormat(fileBytes).value_or(PictureFormat::PSD)) {
    case PictureFormat::PNG: mime = "image/png"; break;
    case PictureFormat::JPEG: mime = "image/jpeg"; break;
    case PictureFormat::GIF: mime = "image/gif"; break;
    case PictureFormat::BMP: mime = "image/bmp"; break;
    case PictureFormat::TIFF: mime = "image/tiff"; break;
    case PictureFormat::PSD: break;
  }
  if (mime) mImpl->Pending().setData(mime, QByteArray(fileBytes.data(), qsizetype(fileBytes.size())));
}

bool Clipboard::RawDataAvailable(const std::string& type) const {
  const QMimeData* m = Content();
  return m && m->hasFormat(QString::fromStdString(ClipboardFlavourMime(type)));
}

std::string Clipboard::RawData(const std::string& type) const {
  const QMimeData* m = Content();
  if (!m) return {};
  return m->data(QString::fromStdString(ClipboardFlavourMime(type))).toStdString();
}

void Clipboard::AddRawData(const std::string& bytes, const std::string& type) {
  mImpl->Pending().setData(QString::fromStdString(ClipboardFlavourMime(type)),
                           QByteArray(bytes.data(), qsizetype(bytes.size())));
}

void Clipboard::Close() {
  if (!mImpl->pending) return;
  // The clipboard takes ownership of the data.
  Desktop()->setMimeData(mImpl->pending.release(), QClipboard::Clipboard);
}

}  // namespace platform
