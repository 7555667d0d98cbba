#pragma once
// What the compose window asks of the web code: the URL-shortening request, the temporary upload
// file of a clip's picture and the characters-left counter.
#include <string>

#include "platform/files.h"
#include "platform/picture.h"

namespace TweetSupport {

// Shortens longUrl with the shortening service (a form POST through the proxy when it is on).
// Returns the transfer's code (0 when it completed); link is the short link, "" when the reply
// held none. failure, when given, says why a request was refused ("" otherwise).
int ShortenURL(const std::string& longUrl, std::string& link, std::string* failure = nullptr);
// The link in a shortening reply: line ends removed, the text after the first "url": " marker up
// to the next marker, cut before the first quote followed by a comma, "\/" made "/".
std::string ShortLinkFromReply(const std::string& reply);

// The temporary upload folder (the Temporary folder's "Ravelo Utilities"/"Twitter", 0700), made
// when missing; nullptr when it cannot be made.
platform::FolderItemPtr UploadFolder();
// Writes the upload file of a clip's picture: name + ".jpg"/".png"/".tif" with the stored bytes
// for "JPEG"/"PNGf"/"TIFF", else name + ".png" encoded from the picture. nullptr when the file
// could not be written (nothing is to be attached then).
platform::FolderItemPtr SaveImageData(const std::string& data, const platform::PicturePtr& picture,
                                      const std::string& name, const std::string& type);

// Characters left: the limit (114 with a picture, else 140) minus the text's code points.
int CharactersLeft(const std::string& text, bool withPicture);

}  // namespace TweetSupport
