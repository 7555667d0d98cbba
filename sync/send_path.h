#pragma once
// What the send path writes for a clip, and where: the clip's stored message when it is a clip
// message, else a newly built one; the keep-alive tag for no clip. Written whole while the link
// is up in the current mode; nothing is queued or retried.
#include <memory>
#include <string>

class DataClass;

namespace SnapquilModule {

// True when the first 32 bytes hold "bplist00" D1 01 02 51 31 (a clip or group message).
bool IsStoredClipMessage(const std::string& raw);
// The frame to send for the clip (nil: the keep-alive tag); empty when building failed.
std::string SendFrameFor(const std::shared_ptr<DataClass>& clip);
// Writes the frame on the sync socket: Sync mode while connected, App mode while listening.
void WriteSyncFrame(const std::string& frame);

}  // namespace SnapquilModule
