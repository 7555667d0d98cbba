#include "clip/picture_cache.h"

#include <iterator>
#include <list>
#include <unordered_map>

#include "clip/data_class.h"
#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "plugins/run_aside.h"

namespace clip_pictures {
namespace {

struct Entry {
  DataClass* clip;
  const platform::Picture* picture;
  int64_t bytes;
};

struct State {
  std::list<Entry> order;  // most recently used first
  std::unordered_map<const DataClass*, std::list<Entry>::iterator> index;
  // Clips holding each picture (copies of a clip share its picture).
  std::unordered_map<const platform::Picture*, long> holders;
};
// Never destroyed: clips of the store go at the program's end, after other statics may have.
State& S() {
  static State* state = new State;
  return *state;
}
int64_t gBudget = kDefaultBudget;
int64_t gHeld = 0;
int gDecoding = 0;
// Threads waiting for a decode turn, in the order they asked; an ending turn goes to the first.
struct Waiter {
  platform::Thread* thread;
  bool given = false;
};
std::list<Waiter*> gWaiting;
std::function<void()> gDecodeHook;
// Asks again, a little later, for pictures that were in use when the budget was passed.
platform::Timer* gRetry = nullptr;
constexpr int kRetryMilliseconds = 250;

const std::shared_ptr<platform::Picture>* PictureOf(const DataClass& clip) {
  const auto* picture = std::get_if<std::shared_ptr<platform::Picture>>(&clip.mData);
  return picture && *picture && !clip.mStrPic.empty() ? picture : nullptr;
}

int64_t BytesOf(const platform::Picture& p) {
  const int64_t pixels = int64_t(p.Width()) * p.Height();
  return pixels * 4 * (p.HasMask() ? 2 : 1);
}

void Count(const platform::Picture* picture, long by) {
  if ((S().holders[picture] += by) <= 0) S().holders.erase(picture);
}

void Remove(std::list<Entry>::iterator it) {
  gHeld -= it->bytes;
  Count(it->picture, -1);
  S().index.erase(it->clip);
  S().order.erase(it);
}

// Nothing but clips holds the picture.
bool OnlyClipsHold(const std::shared_ptr<platform::Picture>& picture) {
  auto found = S().holders.find(picture.get());
  return found != S().holders.end() && picture.use_count() <= found->second;
}

void Trim(const DataClass* keep);

void ArmRetry() {
  if (!gRetry) {
    // Lives as long as the program (the cache does too).
    gRetry = new platform::Timer([] { Trim(nullptr); });
    gRetry->SetName("clip_pictures.Trim");
    gRetry->SetPeriod(kRetryMilliseconds);
  }
  if (gRetry->Mode() == platform::Timer::ModeOff) gRetry->SetMode(platform::Timer::ModeSingle);
}

void Trim(const DataClass* keep) {
  bool inUse = false;
  for (auto it = S().order.end(); gHeld > gBudget && it != S().order.begin();) {
    --it;
    if (it->clip == keep) continue;
    const auto* picture = PictureOf(*it->clip);
    if (picture && (!OnlyClipsHold(*picture) || !it->clip->LetPictureGo())) {
      inUse = true;
      continue;
    }
    auto gone = it++;
    Remove(gone);
  }
  if (gHeld > gBudget && inUse) ArmRetry();
}

}  // namespace

int64_t Budget() { return gBudget; }

void SetBudget(int64_t bytes) {
  gBudget = bytes < 0 ? 0 : bytes;
  Trim(nullptr);
}

int64_t HeldBytes() { return gHeld; }
int HeldCount() { return static_cast<int>(S().order.size()); }

void Hold(DataClass& clip) {
  const auto* picture = PictureOf(clip);
  auto found = S().index.find(&clip);
  if (!picture) {
    if (found != S().index.end()) Remove(found->second);
    return;
  }
  const int64_t bytes = BytesOf(**picture);
  if (found != S().index.end()) {
    Entry& e = *found->second;
    gHeld += bytes - e.bytes;
    e.bytes = bytes;
    if (e.picture != picture->get()) {
      Count(e.picture, -1);
      Count(picture->get(), 1);
      e.picture = picture->get();
    }
    S().order.splice(S().order.begin(), S().order, found->second);
  } else {
    S().order.push_front({&clip, picture->get(), bytes});
    S().index[&clip] = S().order.begin();
    Count(picture->get(), 1);
    gHeld += bytes;
  }
  if (gHeld > gBudget) Trim(&clip);
}

namespace {

void EndTurn() {
  if (gWaiting.empty()) {
    --gDecoding;
    return;
  }
  // Handed over whole: the count of turns in use stays.
  Waiter* next = gWaiting.front();
  gWaiting.pop_front();
  next->given = true;
  next->thread->Resume();
}

// Suspends the calling thread until a turn is free for it, after every thread that asked before.
void TakeTurn() {
  if (gDecoding < kDecodeTurns && gWaiting.empty()) {
    ++gDecoding;
    return;
  }
  Waiter self{platform::CurrentThread()};
  // A thread unwound while it waits leaves the line, and passes on a turn it was given meanwhile.
  struct Leave {
    Waiter& self;
    std::list<Waiter*>::iterator at;
    bool taken = false;
    ~Leave() {
      if (taken) return;
      if (self.given) EndTurn();
      else gWaiting.erase(at);
    }
  } leave{self, gWaiting.insert(gWaiting.end(), &self)};
  while (!self.given) platform::Thread::Suspend();
  leave.taken = true;
}

}  // namespace

void RunDecodeAside(std::function<void()> decode) {
  if (!platform::CurrentThreadIsFiber()) {
    decode();
    return;
  }
  TakeTurn();
  struct Turn {
    ~Turn() { EndTurn(); }
  } turn;
  if (gDecodeHook) decode = [hook = gDecodeHook, decode = std::move(decode)] {
    hook();
    decode();
  };
  plugins::RunAside(std::move(decode));
}

void SetDecodeHookForTests(std::function<void()> hook) { gDecodeHook = std::move(hook); }

std::shared_ptr<platform::Picture> DecodeAside(std::function<std::shared_ptr<platform::Picture>()> decode) {
  if (!platform::CurrentThreadIsFiber()) return decode();
  auto out = std::make_shared<std::shared_ptr<platform::Picture>>();
  RunDecodeAside([out, decode = std::move(decode)] { *out = decode(); });
  return *out;
}

std::shared_ptr<platform::Picture> HeldPicture(std::string_view bytes) {
  for (const Entry& e : S().order)
    if (e.clip->mStrPic.size() == bytes.size() && e.clip->mStrPic == bytes)
      if (const auto* picture = PictureOf(*e.clip)) return *picture;
  return nullptr;
}

void Forget(const DataClass& clip) {
  auto found = S().index.find(&clip);
  if (found != S().index.end()) Remove(found->second);
}

}  // namespace clip_pictures
