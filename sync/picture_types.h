#pragma once
// Picture file bytes travel without a type: the four-character type code is told from the
// leading bytes, and the bytes are decoded by trying the codecs in turn.
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Picture;
}

namespace SnapquilModule {

// "JPEG", "PNGf", "TIFF", "GIFf", "8BPS", "BMPf", or empty when the bytes are not recognised.
std::string CheckFileType(std::string_view bytes);
// The picture the bytes hold, or nil. The two texts are not used.
std::shared_ptr<platform::Picture> StringToPictureRAV(std::string_view bytes, const std::string& = {},
                                                      const std::string& = {});
// Why bytes that gave no picture gave none, for the log: a JPEG of too many scans, a picture
// refused for what its decode would cost, or bytes that do not decode.
std::string NoPictureReason(std::string_view bytes);
// False when no codec would be tried on the bytes (StringToPictureRAV gives nil at once).
bool MayHoldPicture(std::string_view bytes);
// The name without its last extension ("photo.jpg" gives "photo").
std::string RemoveFileNameExtension(std::string_view name);

}  // namespace SnapquilModule
