#include "plugins/curls_mbs.h"

namespace plugins {

struct CURLSMBS::Impl {};

CURLSMBS::CURLSMBS() : ConnectTimeoutMS(15000), TimeoutMS(120000), BodyCap(8 << 20), mImpl(std::make_unique<Impl>()) {}
CURLSMBS::~CURLSMBS() = default;
void CURLSMBS::SetOptionGet(bool) {}
void CURLSMBS::SetOptionPostFields(const std::string&) {}
void CURLSMBS::SetOptionHTTPHeader(const std::vector<std::string>&) {}
void CURLSMBS::FormAddField(const std::string&, const std::string&) {}
void CURLSMBS::FormAddFile(const std::string&, const std::string&) {}
void CURLSMBS::FormFinish() {}
int CURLSMBS::Perform() { return 2; }
int CURLSMBS::Write(const std::string& data) { return static_cast<int>(data.size()); }
void CURLSMBS::DebugMessage(int, const std::string&) {}
bool CURLSMBS::Progress(int64_t, int64_t, int64_t, int64_t) { return false; }
void CURLSMBS::SetDefaultCAFile(const std::string&) {}
void CURLSMBS::SetDefaultTimeouts(int64_t, int64_t) {}
void CURLSMBS::SetDefaultBodyCap(int64_t) {}
void CURLSMBS::SetDebugLogging(bool) {}
bool CURLSMBS::DebugLogging() { return false; }
void CURLSMBS::LogCurlText(const std::string&) {}

}  // namespace plugins
