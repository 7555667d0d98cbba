#pragma once
// The two messages of the pairing channel: the request (pass code, service id and name of the
// Sync-mode side) and the answer (name of the App-mode side and the pair's identifier).
#include <string>
#include <string_view>

namespace SnapquilModule {

// The pair's identifier: "766178696c" and this computer's MAC address without colons, lower case.
std::string PairingId();

// Peer-supplied names and ids as they may be stored and registered: no line breaks or control
// characters, at most kMaxPeerNameBytes bytes (cut on a character boundary).
inline constexpr std::size_t kMaxPeerNameBytes = 63;
std::string CleanPeerName(std::string_view text);

// The request frame for the code; empty on failure (logged "CreateSnapquilRegistData").
std::string CreateSnapquilRegistData(const std::string& code);
// The answer frame with the own name and the current client's id; empty on failure.
std::string CreateSnapquilServerData();
std::string CreateSnapquilServerBplistData(const std::string& name, const std::string& service);

// App side: true when the request carries the pass code shown; the client is then recorded, made
// current and saved.
bool AnalizeSnapquilRegistData(const std::string& data);
// Sync side: records the answer's server and saves it. True when a server was recorded; an answer
// with an empty name or id changes nothing.
bool AnalizeSnapquilServerData(const std::string& data);
// An XML answer to the binary frame. Throws when the text holds no answer.
std::string CheckSnapquilServerDataToBplist(const std::string& xml);

}  // namespace SnapquilModule
