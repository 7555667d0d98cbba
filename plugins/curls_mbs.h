#pragma once
// The plug-in pack's HTTP request class on one libcurl easy handle. Options are collected and
// applied by Perform, which runs the whole exchange for its caller: the transfer itself runs on a
// worker while the caller waits the way DoEvents does (the event loop, or from a cooperative
// thread the other threads, go on). Every transfer has a connect and a total time-out and a
// low-speed limit, its reply body is capped, and certificates are always verified (against the CA
// file set here when there is one, else the system's store).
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
  std::string OptionProxyUsername;  // applied only with OptionProxy; empty: none
  std::string OptionProxyPassword;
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
  // A transfer slower than LowSpeedLimit bytes per second for LowSpeedTime seconds ends with the
  // time-out code (28). Defaults: 1 byte per second, SetDefaultLowSpeedTime (30 s).
  int64_t LowSpeedLimit = 1;
  int64_t LowSpeedTime;
  // The most reply-body bytes this request takes; a longer reply ends the transfer with the
  // write error (23). Default from SetDefaultBodyCap.
  int64_t BodyCap;

  // Marks the request as one that must not go out: Perform then sends nothing and returns
  // CURLE_FAILED_INIT (2), with the (first) reason as its error text.
  void Refuse(const std::string& why);
  bool Refused() const { return !mRefusal.empty(); }

  // Runs the exchange; 0 when it completed (whatever the HTTP status), else the libcurl code.
  // A POST without body or form sends "Content-Length: 0". While it waits, Progress is asked
  // every few milliseconds (on the caller's thread); true ends the wait at once with
  // CURLE_ABORTED_BY_CALLBACK (42), and the transfer stops on its worker soon after.
  int Perform();
  // Whether the last Perform was ended by Progress.
  bool Aborted() const { return mAborted; }
  // The HTTP status of the last Perform (0 when none arrived).
  int64_t ResponseCode() const { return mResponseCode; }
  // libcurl's text for the last Perform's code (empty when it was 0).
  std::string LastErrorText() const { return mErrorText; }

  // Events, all raised on the caller's thread. Write gets the reply body once the transfer has
  // ended and returns the bytes it took (fewer gives the write error, 23). DebugMessage gets the
  // verbose output while OptionVerbose is on (kind 0 is libcurl's informational text, 1 to 6
  // headers and data), also once the transfer has ended. Progress (the amounts so far) returns
  // true to abort.
  virtual int Write(const std::string& data);
  virtual void DebugMessage(int kind, const std::string& text);
  virtual bool Progress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);

  // Installation-wide defaults.
  static void SetDefaultCAFile(const std::string& path);  // empty: the system's store
  static void SetDefaultTimeouts(int64_t connectMS, int64_t totalMS);
  static void SetDefaultLowSpeedTime(int64_t seconds);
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
  std::string mRefusal;
  bool mAborted = false;
};

}  // namespace plugins
