#pragma once
// The plug-in pack's HTTP request class on one libcurl easy handle. Options are collected and
// applied by Perform, which runs the whole exchange synchronously. Every transfer has a connect
// and a total time-out, its reply body is capped, and certificates are always verified (against
// the CA file set here when there is one, else the system's store).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plugins {

class CURLSMBS {
 public:
  CURLSMBS();
  virtual ~CURLSMBS();
  CURLSMBS(const CURLSMBS&) = delete;
  CURLSMBS& operator=(const CURLSMBS&) = delete;

  // Options (libcurl's names without the CURLOPT_ prefix).
  std::string OptionURL;
  bool OptionVerbose = false;
  std::string OptionCustomRequest;  // "GET", "POST" or empty
  std::string OptionProxy;          // empty: no proxy
  int64_t OptionProxyPort = 0;      // applied only with OptionProxy; 1..65535
  // Setting true makes the request a GET again; OptionPostFields afterwards makes it a POST.
  void SetOptionGet(bool get);
  // A POST with these bytes as its body (copied).
  void SetOptionPostFields(const std::string& body);
  void SetOptionHTTPHeader(const std::vector<std::string>& lines);

  // Multipart form (curl_mime): parts in the order they are added. FormFinish makes the request a
  // multipart/form-data POST. A file part is streamed from its file while the request runs; curl
  // derives its file name and content type.
  void FormAddField(const std::string& name, const std::string& contents);
  void FormAddFile(const std::string& name, const std::string& path);
  void FormFinish();

  // Time-outs of this request in milliseconds (defaults from SetDefaultTimeouts).
  int64_t ConnectTimeoutMS;
  int64_t TimeoutMS;
  // The most reply-body bytes this request takes; a longer reply ends the transfer with the
  // write error (23). Default from SetDefaultBodyCap.
  int64_t BodyCap;

  // Runs the exchange; 0 when it completed (whatever the HTTP status), else the libcurl code.
  // A POST without body or form sends "Content-Length: 0".
  int Perform();
  // The HTTP status of the last Perform (0 when none arrived).
  int64_t ResponseCode() const { return mResponseCode; }
  // libcurl's text for the last Perform's code (empty when it was 0).
  std::string LastErrorText() const { return mErrorText; }

  // Events. Write gets each piece of the reply body and returns the bytes it took (fewer stops
  // the transfer). DebugMessage gets the verbose output while OptionVerbose is on: kind 0 is
  // libcurl's informational text, 1 to 6 headers and data. Progress returns true to abort.
  virtual int Write(const std::string& data);
  virtual void DebugMessage(int kind, const std::string& text);
  virtual bool Progress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);

  // Installation-wide defaults.
  static void SetDefaultCAFile(const std::string& path);  // empty: the system's store
  static void SetDefaultTimeouts(int64_t connectMS, int64_t totalMS);
  static void SetDefaultBodyCap(int64_t bytes);
  // Whether libcurl's informational text may go to the debug log at all (off by default).
  static void SetDebugLogging(bool on);
  static bool DebugLogging();
  // Writes libcurl's informational text to the debug log when debug logging is on; a line that
  // may carry a credential ("oauth_", "apiKey", a query or header with a secret) is dropped.
  static void LogCurlText(const std::string& text);

  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
  int64_t mResponseCode = 0;
  std::string mErrorText;
};

}  // namespace plugins
