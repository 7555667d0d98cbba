#include "sync/picture_types.h"

namespace SnapquilModule {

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

std::string RemoveFileNameExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::string(name);
  return std::string(name.substr(0, dot));
}

}  // namespace SnapquilModule
