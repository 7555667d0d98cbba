/*
 * Shortens links, writes a clip's picture to a temporary file for upload and counts the characters
 * left. ShortenURL builds its request from three installation settings, sends it with the stored
 * proxy applied and has ShortLinkFromReply cut the link out of the reply. SaveImageData writes
 * below UploadFolder, either the stored bytes or a PNG of the picture. Nothing is remembered
 * between calls; failures come back as a code, an empty link or a null file.
 */
#include "web/tweet_support.h"

#include "core/installation_settings.h"
#include "platform/log.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "plugins/picture_plugins.h"
#include "plugins/text_mbs.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

namespace TweetSupport {

namespace {

// The search resumes behind each inserted text, so a replacement is not replaced again. An empty
// search text would never let the loop end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

std::string ShortLinkFromReply(const std::string& reply) {
  std::string body;
  body.reserve(reply.size());
  for (char c : reply) {
    if (c != '\r' && c != '\n') body += c;
  }
  const std::string marker = "\"url\": \"";
  size_t at = body.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  size_t next = body.find(marker, at);
  std::string field = body.substr(at, next == std::string::npos ? std::string::npos : next - at);
  // With a\/b", "hash": "c" behind the marker, the cut leaves a\/b and the replacement gives a/b.
  size_t quote = field.find("\",");
  if (quote != std::string::npos) field.erase(quote);
  ReplaceAll(field, "\\/", "/");
  return field;
}

int ShortenURL(const std::string& longUrl, std::string& link, std::string* failure) {
  link.clear();
  if (failure) failure->clear();
  TwiterCURL request;
  request.OptionURL = SnapquilModule::InstallationSetting("ShortenerBaseUrl") + "/v3/shorten";
  request.SetOptionGet(true);
  request.SetOptionPostFields("login=" + plugins::EncodingToURLMBS(SnapquilModule::InstallationSetting("ShortenerLogin")) +
                              "&apiKey=" + plugins::EncodingToURLMBS(SnapquilModule::InstallationSetting("ShortenerApiKey")) +
                              "&longUrl=" + plugins::EncodingToURLMBS(longUrl));
  RavNetInfo::ApplyProxy(request);
  int code = request.Perform();
  if (code != 0) {
    // Only a refusal has a text of its own; after other failures it stays empty and the caller
    // shows the code.
    if (failure && request.Refused()) *failure = WebTransfer::FailureOf(request, code);
    return code;
  }
  link = ShortLinkFromReply(request.output);
  // A short link goes into the text box as one line of valid text.
  if (!platform::IsValidUTF8(link) || link.find_first_of("\r\n\t") != std::string::npos) link.clear();
  return 0;
}

platform::FolderItemPtr UploadFolder() {
  platform::FolderItemPtr temp = platform::SpecialFolder::Temporary();
  if (!temp) return nullptr;
  platform::FolderItemPtr ravelo = temp->Child("Ravelo Utilities");
  // An alias in the folder's place is turned down, or the picture would be written to wherever it
  // points.
  if (!ravelo || !ravelo->CreateAsFolder(0700) || ravelo->IsAlias()) return nullptr;
  platform::FolderItemPtr twitter = ravelo->Child("Twitter");
  if (!twitter || !twitter->CreateAsFolder(0700) || twitter->IsAlias()) return nullptr;
  return twitter;
}

platform::FolderItemPtr SaveImageData(const std::string& data, const platform::PicturePtr& picture,
                                      const std::string& name, const std::string& type) {
  platform::FolderItemPtr folder = UploadFolder();
  if (!folder) {
    platform::DebugLog("SaveImageData: no upload folder");
    return nullptr;
  }
  // Another type code leaves the extension empty and so leads to the PNG encoding below, as do
  // empty stored bytes.
  std::string ext = type == "JPEG" ? ".jpg" : type == "PNGf" ? ".png" : type == "TIFF" ? ".tif" : "";
  if (!data.empty() && !ext.empty()) {
    platform::FolderItemPtr file = folder->Child(name + ext);
    if (!file) return nullptr;
    try {
      platform::WriteFileAtomically(file->NativePath(), data, 0600);
    } catch (const std::exception&) {
      platform::DebugLog("SaveImageData");
      return nullptr;
    }
    return file;
  }
  platform::FolderItemPtr file = folder->Child(name + ".png");
  if (!file || !picture || !plugins::SaveAsPNGMBS(file, picture, 0)) {
    platform::DebugLog("SaveImageData");
    return nullptr;
  }
  return file;
}

int CharactersLeft(const std::string& text, bool withPicture) {
  // The cast keeps the subtraction signed: 145 code points without a picture give -5.
  return (withPicture ? 114 : 140) - static_cast<int>(platform::TextLength(text));
}

}  // namespace TweetSupport
