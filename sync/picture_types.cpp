#include "sync/picture_types.h"

#include <initializer_list>
#include <optional>

#include "platform/picture_codecs.h"

namespace SnapquilModule {
namespace {
using platform::PictureFormat;

std::optional<PictureFormat> FormatOfCode(std::string_view code) {
  if (code == "PNGf") return PictureFormat::PNG;
  if (code == "JPEG") return PictureFormat::JPEG;
  if (code == "TIFF") return PictureFormat::TIFF;
  if (code == "GIFf") return PictureFormat::GIF;
  if (code == "8BPS") return PictureFormat::PSD;
  if (code == "BMPf") return PictureFormat::BMP;
  return std::nullopt;
}

std::optional<PictureFormat> FormatOfFirstByte(unsigned char b) {
  switch (b) {
    case 0x42: return PictureFormat::BMP;
    case 0x47: return PictureFormat::GIF;
    case 0x49:
    case 0x4D: return PictureFormat::TIFF;
    case 0x89: return PictureFormat::PNG;
    case 0xFF: return PictureFormat::JPEG;  // damaged data accepted
    default: return std::nullopt;
  }
}

// Decoding from memory, each codec tried at most once on the same bytes.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : mBytes(bytes) {}
  platform::PicturePtr Try(std::optional<PictureFormat> f) {
    if (!f || mTried[static_cast<int>(*f)]) return nullptr;
    mTried[static_cast<int>(*f)] = true;
    try {
      return platform::DecodePicture(mBytes, *f);
    } catch (const std::exception&) {
      return nullptr;  // a refusing codec hands on to the next step
    }
  }

 private:
  std::string_view mBytes;
  bool mTried[6] = {};
};
}  // namespace

std::string CheckFileType(std::string_view bytes) {
  auto head = [&](std::size_t n) { return bytes.substr(0, n); };
  if (bytes.empty()) return {};
  // A PNG signature decides before the "JFIF" search, which PNG bytes may happen to contain.
  if (head(4) == "\x89PNG") return "PNGf";
  if (head(200).find("JFIF") != std::string_view::npos) return "JPEG";
  if (head(4).find("PNG") != std::string_view::npos) return "PNGf";
  if (head(2) == "MM" || head(2) == "II") return "TIFF";
  if (head(4) == "GIF8") return "GIFf";
  if (head(4) == "8BPS") return "8BPS";
  if (head(2) == "BM") return "BMPf";
  // JPEG without a JFIF segment (an Exif header only, as cameras write it).
  if (head(3) == "\xFF\xD8\xFF") return "JPEG";
  return {};
}

std::shared_ptr<platform::Picture> StringToPictureRAV(std::string_view bytes, const std::string&,
                                                      const std::string&) {
  if (bytes.empty()) return nullptr;
  Decoder d(bytes);
  // By the first byte, then by what the leading bytes announce, then by the type code. Formats
  // no step names (Photoshop) are decoded from memory too, never through a temporary file.
  if (auto p = d.Try(FormatOfFirstByte(static_cast<unsigned char>(bytes[0])))) return p;
  if (auto p = d.Try(platform::SniffPictureFormat(bytes))) return p;
  return d.Try(FormatOfCode(CheckFileType(bytes)));
}

std::string NoPictureReason(std::string_view bytes) {
  if (!platform::JpegScansWithinLimit(bytes))
    return "a JPEG of more than " + std::to_string(platform::kMaxJpegScans) + " scans";
  std::string why = platform::DecodeCostRefusal(bytes);
  return why.empty() ? "a picture that does not decode" : why;
}

bool MayHoldPicture(std::string_view bytes) {
  return !bytes.empty() && (FormatOfFirstByte(static_cast<unsigned char>(bytes[0])) ||
                            platform::SniffPictureFormat(bytes) || FormatOfCode(CheckFileType(bytes)));
}

std::string RemoveFileNameExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::string(name);
  return std::string(name.substr(0, dot));
}

}  // namespace SnapquilModule
