#include "web/tweet_support.h"

namespace TweetSupport {

int ShortenURL(const std::string&, std::string& link) {
  link.clear();
  return 2;
}
std::string ShortLinkFromReply(const std::string&) { return ""; }
platform::FolderItemPtr UploadFolder() { return nullptr; }
platform::FolderItemPtr SaveImageData(const std::string&, const platform::PicturePtr&, const std::string&,
                                      const std::string&) {
  return nullptr;
}
int CharactersLeft(const std::string& text, bool withPicture) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return (withPicture ? 114 : 140) - n;
}

}  // namespace TweetSupport
