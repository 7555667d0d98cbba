// libcurl, loaded with the first web request: the program does not link it, so a run that makes no
// request never maps it nor the TLS, directory and protocol libraries it brings (a good part of the
// start-up's loading). The library functions the requests call are defined here, each forwarding
// to the library's own, found once by name. Without the library every call fails as the library
// itself fails when it cannot start (CURLE_FAILED_INIT, a null handle), and the log says why once.
//
// A function of the library that a request starts to use is added here, next to its kin.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "platform/log.h"

namespace {

void* Library() {
  static void* const handle = [] {
    void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) platform::DebugLog(std::string("CURLSMBS: the HTTP library cannot be loaded: ") + dlerror());
    return h;
  }();
  return handle;
}

template <class F>
F Resolve(F, const char* name) {
  void* h = Library();
  void* f = h ? dlsym(h, name) : nullptr;
  if (h && !f) platform::DebugLog(std::string("CURLSMBS: the HTTP library has no ") + name);
  return reinterpret_cast<F>(f);
}

}  // namespace

// The library's own function of the same name (null when it is not there).
#define REAL(name) static const auto real = Resolve(&::name, #name)

extern "C" {

CURLcode curl_global_init(long flags) {
  REAL(curl_global_init);
  return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  REAL(curl_easy_init);
  return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
  REAL(curl_easy_cleanup);
  if (real) real(curl);
}

void curl_easy_reset(CURL* curl) {
  REAL(curl_easy_reset);
  if (real) real(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
  REAL(curl_easy_perform);
  return real ? real(curl) : CURLE_FAILED_INIT;
}

// The one argument after the option is of the type the option's number range names.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  REAL(curl_easy_setopt);
  if (!real) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) result = real(curl, option, va_arg(ap, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT) result = real(curl, option, va_arg(ap, void*));
  else if (option < CURLOPTTYPE_OFF_T) result = real(curl, option, va_arg(ap, void (*)()));
  else if (option < CURLOPTTYPE_BLOB) result = real(curl, option, va_arg(ap, curl_off_t));
  else result = real(curl, option, va_arg(ap, void*));
  va_end(ap);
  return result;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  REAL(curl_easy_getinfo);
  if (!real) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  const CURLcode result = real(curl, info, va_arg(ap, void*));
  va_end(ap);
  return result;
}

const char* curl_easy_strerror(CURLcode code) {
  REAL(curl_easy_strerror);
  return real ? real(code) : "the HTTP library cannot be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  REAL(curl_slist_append);
  return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  REAL(curl_slist_free_all);
  if (real) real(list);
}

curl_mime* curl_mime_init(CURL* curl) {
  REAL(curl_mime_init);
  return real ? real(curl) : nullptr;
}

void curl_mime_free(curl_mime* mime) {
  REAL(curl_mime_free);
  if (real) real(mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
  REAL(curl_mime_addpart);
  return real ? real(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
  REAL(curl_mime_name);
  return real ? real(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* name) {
  REAL(curl_mime_filename);
  return real ? real(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart* part, const char* type) {
  REAL(curl_mime_type);
  return real ? real(part, type) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size) {
  REAL(curl_mime_data);
  return real ? real(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filedata(curl_mimepart* part, const char* path) {
  REAL(curl_mime_filedata);
  return real ? real(part, path) : CURLE_FAILED_INIT;
}

char* curl_easy_escape(CURL* curl, const char* text, int length) {
  REAL(curl_easy_escape);
  return real ? real(curl, text, length) : nullptr;
}

char* curl_easy_unescape(CURL* curl, const char* text, int length, int* outLength) {
  REAL(curl_easy_unescape);
  return real ? real(curl, text, length, outLength) : nullptr;
}

void curl_free(void* p) {
  REAL(curl_free);
  if (real) real(p);
}

}  // extern "C"
