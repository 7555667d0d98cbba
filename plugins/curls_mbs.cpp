#include "plugins/curls_mbs.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>

#include "platform/log.h"
#include "platform/text.h"

namespace plugins {

namespace {

std::string gCAFile;
int64_t gConnectMS = 15000;
int64_t gTotalMS = 300000;
int64_t gBodyCap = 8 << 20;
bool gDebugLogging = false;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CURLSMBS::Impl {
  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  bool formFinished = false;
  bool hasBody = false;
  std::string body;
  int64_t received = 0;
  int64_t cap = 0;
  std::exception_ptr failure;
  CURLSMBS* owner = nullptr;

  ~Impl() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* impl = static_cast<Impl*>(user);
    size_t n = size * count;
    if (impl->failure) return 0;
    if (impl->received + static_cast<int64_t>(n) > impl->cap) return 0;  // the reply is too large
    impl->received += static_cast<int64_t>(n);
    try {
      int took = impl->owner->Write(std::string(data, n));
      return took < 0 ? 0 : static_cast<size_t>(took);
    } catch (...) {
      impl->failure = std::current_exception();
      return 0;
    }
  }

  static int OnDebug(CURL*, curl_infotype kind, char* data, size_t size, void* user) {
    auto* impl = static_cast<Impl*>(user);
    if (impl->failure) return 0;
    try {
      impl->owner->DebugMessage(static_cast<int>(kind), std::string(data, size));
    } catch (...) {
      impl->failure = std::current_exception();
    }
    return 0;
  }

  static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* impl = static_cast<Impl*>(user);
    if (impl->failure) return 1;
    try {
      return impl->owner->Progress(dlTotal, dlNow, ulTotal, ulNow) ? 1 : 0;
    } catch (...) {
      impl->failure = std::current_exception();
      return 1;
    }
  }
};

CURLSMBS::CURLSMBS()
    : ConnectTimeoutMS(gConnectMS), TimeoutMS(gTotalMS), BodyCap(gBodyCap), mImpl(std::make_unique<Impl>()) {
  GlobalInit();
  mImpl->owner = this;
  mImpl->handle = curl_easy_init();
}

CURLSMBS::~CURLSMBS() = default;

void CURLSMBS::SetOptionGet(bool get) {
  if (get) {
    mImpl->hasBody = false;
    mImpl->body.clear();
  }
}

void CURLSMBS::SetOptionPostFields(const std::string& body) {
  mImpl->hasBody = true;
  mImpl->body = body;
}

void CURLSMBS::SetOptionHTTPHeader(const std::vector<std::string>& lines) {
  if (mImpl->headers) curl_slist_free_all(mImpl->headers);
  mImpl->headers = nullptr;
  for (const std::string& line : lines) {
    // A line break inside a header value would start a header of its own.
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    if (curl_slist* next = curl_slist_append(mImpl->headers, line.c_str())) mImpl->headers = next;
  }
}

void CURLSMBS::FormAddField(const std::string& name, const std::string& contents) {
  if (!mImpl->handle) return;
  if (!mImpl->mime) mImpl->mime = curl_mime_init(mImpl->handle);
  curl_mimepart* part = curl_mime_addpart(mImpl->mime);
  curl_mime_name(part, name.c_str());
  curl_mime_data(part, contents.data(), contents.size());
}

void CURLSMBS::FormAddFile(const std::string& name, const std::string& path) {
  if (!mImpl->handle) return;
  if (!mImpl->mime) mImpl->mime = curl_mime_init(mImpl->handle);
  curl_mimepart* part = curl_mime_addpart(mImpl->mime);
  curl_mime_name(part, name.c_str());
  curl_mime_filedata(part, path.c_str());
  // The content type from the file name, as a file part of a form gets it.
  auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : platform::TextLower(path.substr(dot + 1));
  const char* type = ext == "png" ? "image/png"
                     : ext == "jpg" || ext == "jpeg" ? "image/jpeg"
                     : ext == "gif" ? "image/gif"
                     : ext == "tif" || ext == "tiff" ? "image/tiff"
                     : ext == "bmp" ? "image/bmp"
                     : "application/octet-stream";
  curl_mime_type(part, type);
}

void CURLSMBS::FormFinish() { mImpl->formFinished = mImpl->mime != nullptr; }

int CURLSMBS::Perform() {
  mResponseCode = 0;
  mErrorText.clear();
  CURL* h = mImpl->handle;
  if (!h) {
    mErrorText = "no HTTP handle";
    return CURLE_FAILED_INIT;
  }
  curl_easy_reset(h);
  mImpl->received = 0;
  mImpl->cap = BodyCap > 0 ? BodyCap : 0;
  mImpl->failure = nullptr;

  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_URL, OptionURL.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!gCAFile.empty()) set(CURLOPT_CAINFO, gCAFile.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMS > 0 ? ConnectTimeoutMS : 0));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMS > 0 ? TimeoutMS : 0));
  set(CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
  set(CURLOPT_WRITEDATA, mImpl.get());
  set(CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
  set(CURLOPT_XFERINFODATA, mImpl.get());
  set(CURLOPT_NOPROGRESS, 0L);
  if (OptionVerbose) {
    set(CURLOPT_DEBUGFUNCTION, &Impl::OnDebug);
    set(CURLOPT_DEBUGDATA, mImpl.get());
    set(CURLOPT_VERBOSE, 1L);
  }
  // No proxy unless one is set here: the environment's proxy variables do not apply.
  if (!OptionProxy.empty()) {
    set(CURLOPT_PROXY, OptionProxy.c_str());
    if (OptionProxyPort > 0 && OptionProxyPort <= 65535) set(CURLOPT_PROXYPORT, static_cast<long>(OptionProxyPort));
  } else {
    set(CURLOPT_PROXY, "");
  }
  if (mImpl->headers) set(CURLOPT_HTTPHEADER, mImpl->headers);

  const std::string method = platform::TextUpper(OptionCustomRequest);
  if (mImpl->formFinished) {
    set(CURLOPT_MIMEPOST, mImpl->mime);
  } else if (mImpl->hasBody) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(mImpl->body.size()));
    set(CURLOPT_POSTFIELDS, mImpl->body.c_str());
  } else if (method == "POST") {
    // An empty POST still says so: "Content-Length: 0".
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  if (!method.empty() && method != "GET" && method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());

  if (rc == CURLE_OK) rc = curl_easy_perform(h);
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  mResponseCode = code;
  if (mImpl->failure) std::rethrow_exception(mImpl->failure);
  if (rc != CURLE_OK) mErrorText = curl_easy_strerror(rc);
  return static_cast<int>(rc);
}

int CURLSMBS::Write(const std::string& data) { return static_cast<int>(data.size()); }
void CURLSMBS::DebugMessage(int, const std::string&) {}
bool CURLSMBS::Progress(int64_t, int64_t, int64_t, int64_t) { return false; }

void CURLSMBS::SetDefaultCAFile(const std::string& path) { gCAFile = path; }
void CURLSMBS::SetDefaultTimeouts(int64_t connectMS, int64_t totalMS) {
  gConnectMS = connectMS;
  gTotalMS = totalMS;
}
void CURLSMBS::SetDefaultBodyCap(int64_t bytes) { gBodyCap = bytes; }
void CURLSMBS::SetDebugLogging(bool on) { gDebugLogging = on; }
bool CURLSMBS::DebugLogging() { return gDebugLogging; }

void CURLSMBS::LogCurlText(const std::string& text) {
  if (!gDebugLogging) return;
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const std::string lower = platform::TextLower(line);
  for (const char* secret : {"oauth_", "apikey", "authorization", "?"}) {
    if (lower.find(secret) != std::string::npos) return;
  }
  platform::DebugLog("HTTP: " + line);
}

}  // namespace plugins
