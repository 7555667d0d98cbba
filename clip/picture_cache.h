#pragma once
// The decoded pictures that picture clips hold, within a byte budget. A picture clip always keeps its
// encoded bytes (the store writes them anyway); the picture decoded from them is held only while the
// clip is among the most recently used within the budget, or while something else still holds the
// picture (the preview, a command, the clipboard). A clip whose picture was let go decodes it again
// from its bytes on its next use. Clips without bytes keep their picture: nothing could give it back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class DataClass;
namespace platform {
class Picture;
}

namespace clip_pictures {

inline constexpr int64_t kDefaultBudget = int64_t(256) << 20;

// Bytes the held pictures may take (their pixels and masks); pictures in use elsewhere may take
// more until they are let go.
int64_t Budget();
void SetBudget(int64_t bytes);
// Bytes of the pictures held now, and how many clips hold one.
int64_t HeldBytes();
int HeldCount();

// A held picture of a clip whose bytes are these, nil when no clip holds one: a picture to be
// decoded again from the same bytes can be taken from there.
std::shared_ptr<platform::Picture> HeldPicture(std::string_view bytes);

// Runs a decode (a pure call on its own copies, as plugins::RunAside takes it) on a worker from a
// cooperative thread, which waits while the event loop goes on; in place on the main context. At
// most kDecodeTurns decodes run at once in the whole program, for each may take hundreds of
// megabytes while it runs: a later one waits, suspended, and the turns go to the waiting threads
// in the order they asked.
inline constexpr int kDecodeTurns = 2;
void RunDecodeAside(std::function<void()> decode);
// Tests: a call made on the worker before each decode that runs aside (nothing: none).
void SetDecodeHookForTests(std::function<void()> hook);
// The same for a decode that gives a picture (nullptr for none).
std::shared_ptr<platform::Picture> DecodeAside(std::function<std::shared_ptr<platform::Picture>()> decode);

// For DataClass: the clip holds a picture its bytes give again (newly or once more in use), or holds
// none any more. Holding one may let go of others, least recently used first; never of the clip's
// own, nor of a picture in use elsewhere (those are let go later, once no one else holds them).
void Hold(DataClass& clip);
void Forget(const DataClass& clip);

}  // namespace clip_pictures
