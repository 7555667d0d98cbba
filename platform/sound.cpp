#include "platform/sound.h"

#include <QAudio>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/files.h"

namespace platform {

namespace {
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Qt's ffmpeg media backend crashes when there is no audio device; the GStreamer one copes.
// Sound effects only need the audio output, so pick the safe backend before Qt loads one. Qt reads
// the choice from the environment once, when it loads the backend: the variable is set only for
// that moment, so programs started later (a browser) do not inherit it. A choice already in the
// environment stays.
void ChooseMediaBackend() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) return;
  qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QMediaDevices::defaultAudioOutput();  // loads the backend
  qunsetenv("QT_MEDIA_BACKEND");
}
}  // namespace

bool IsPCMWave(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string id = b.substr(at, 4);
    uint64_t size = Le32(b, at + 4);
    size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > b.size()) return false;
      uint16_t format = Le16(b, body);
      uint16_t channels = Le16(b, body + 2);
      uint32_t rate = Le32(b, body + 4);
      uint16_t bits = Le16(b, body + 14);
      // 1 = integer PCM, 0xFFFE = extensible (PCM inside).
      if ((format != 1 && format != 0xFFFE) || channels == 0 || rate == 0 ||
          (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
      haveFormat = true;
    } else if (id == "data") {
      return haveFormat;
    }
    at = body + size + (size & 1);
  }
  return false;
}

namespace {

// How long the samples of a PCM WAV header last, in milliseconds (0 when the header does not say).
int64_t WaveMilliseconds(const std::string& b) {
  uint32_t byteRate = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const uint64_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 12 <= b.size()) byteRate = Le32(b, body + 8);
    if (id == "data") return byteRate ? int64_t(size * 1000 / byteRate) : 0;
    at = body + size + (size & 1);
  }
  return 0;
}

// Qt's sample cache is a global of its library that goes at exit, before the program's own
// globals; an effect destroyed after it writes into freed memory (heap corruption found later, at
// exit). So every effect goes with the application object, and a sound kept longer is silent.
// A sample still loading at that point must be let finish first: the cache stops its loader
// thread at exit, and what that thread had under way (its network request and file) would be
// left behind. So an effect whose sound goes while it loads is parked until it has loaded.
// Sounds are fire and forget: one asked to play is heard to its end even when its sound goes
// meanwhile or the application ends (a sound played on the way out, say), so a parked effect and
// the end of the application also wait while an effect is heard, at most for its length.
struct Output {
  std::unique_ptr<QSoundEffect> effect = std::make_unique<QSoundEffect>();
  Output();
  ~Output();
};

std::set<Output*>& Outputs() {
  static auto* outputs = new std::set<Output*>;
  return *outputs;
}

std::set<QSoundEffect*>& Parked() {
  static auto* parked = new std::set<QSoundEffect*>;
  return *parked;
}

// Until when each effect asked to play is heard: its length from the request, and again from the
// moment the output starts it (it may have waited for its sample). An effect that never reports
// its end (no audio device) counts as heard only that long.
struct Heard {
  int64_t lengthMs = 0;
  bool requested = false;
  QDeadlineTimer until;  // expired when nothing is heard
};

std::map<const QSoundEffect*, Heard>& HeardEffects() {
  static auto* heard = new std::map<const QSoundEffect*, Heard>;
  return *heard;
}

// Beyond a sound's own length: the time the output takes to start and drain it (the first sound
// of a run also connects to the sound server).
constexpr int64_t kTailMs = 1000;

bool gReleaseArmed = false;
// Most the end of the application waits for samples still loading and sounds still heard.
constexpr int kLoadingWaitMs = 3000;

bool Loading(const QSoundEffect* e) { return e && e->status() == QSoundEffect::Loading; }

bool IsHeard(const QSoundEffect* e) {
  auto it = HeardEffects().find(e);
  return it != HeardEffects().end() && !it->second.until.hasExpired();
}

// Loading, or asked to play and not yet heard to its end.
bool Busy(const QSoundEffect* e) { return Loading(e) || IsHeard(e); }

bool AnyBusy() {
  for (Output* o : Outputs())
    if (Busy(o->effect.get())) return true;
  for (QSoundEffect* e : Parked())
    if (Busy(e)) return true;
  return false;
}

// A parked effect goes once it is neither loading nor heard.
void Reap(QSoundEffect* e) {
  if (Busy(e) || Parked().erase(e) == 0) return;
  e->deleteLater();
}

void Follow(QSoundEffect* e, int64_t lengthMs) {
  HeardEffects()[e].lengthMs = lengthMs;
  QObject::connect(e, &QObject::destroyed, [e] { HeardEffects().erase(e); });
  auto again = [e] {
    Heard& h = HeardEffects()[e];
    h.until = QDeadlineTimer(h.lengthMs + kTailMs);
    QTimer::singleShot(h.lengthMs + kTailMs + 10, e, [e] { Reap(e); });
  };
  QObject::connect(e, &QSoundEffect::playingChanged, e, [e, again] {
    Heard& h = HeardEffects()[e];
    if (e->isPlaying()) {
      h.requested = false;
      again();
    }
  });
  QObject::connect(e, &QSoundEffect::statusChanged, e, [e, again] {
    Heard& h = HeardEffects()[e];
    if (e->status() == QSoundEffect::Error) {
      h.requested = false;
      h.until = QDeadlineTimer();
    } else if (!Loading(e) && h.requested) {
      again();  // the sample came after the request: heard from now on
    }
    // Queued: the effect may start a pending play right after reporting its status.
    QTimer::singleShot(0, e, [e] { Reap(e); });
  });
}

void ReleaseOutputs() {
  gReleaseArmed = false;
  QElapsedTimer waited;
  waited.start();
  while (AnyBusy() && waited.elapsed() < kLoadingWaitMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  for (Output* o : Outputs()) o->effect.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QSoundEffect* e : Parked()) delete e;
  Parked().clear();
}

}  // namespace

void FinishSounds(int maxMs) {
  if (!QCoreApplication::instance()) return;
  QElapsedTimer waited;
  waited.start();
  while (AnyBusy() && waited.elapsed() < maxMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

namespace {

void Park(QSoundEffect* e) {
  Parked().insert(e);
  auto it = HeardEffects().find(e);
  const int64_t left = it == HeardEffects().end() ? 0 : std::max<int64_t>(it->second.until.remainingTime(), 0);
  QTimer::singleShot(left + 10, e, [e] { Reap(e); });
}

Output::Output() {
  Outputs().insert(this);
  if (!gReleaseArmed) {
    gReleaseArmed = true;
    qAddPostRoutine(ReleaseOutputs);  // run by the application object's destructor
  }
}

Output::~Output() {
  Outputs().erase(this);
  if (Busy(effect.get())) Park(effect.release());
}

}  // namespace

struct Sound::Impl : Output {};

Sound::Sound(std::string path) : mPath(std::move(path)) {}
Sound::~Sound() = default;

SoundPtr Sound::Open(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // The header and the first chunks are enough to tell a WAV file.
  std::string head(4096, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  if (!IsPCMWave(head)) return nullptr;

  SoundPtr s(new Sound(path));
  if (QCoreApplication::instance()) {
    ChooseMediaBackend();
    s->mImpl = std::make_unique<Impl>();
    Follow(s->mImpl->effect.get(), WaveMilliseconds(head));
    s->mImpl->effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    s->SetVolume(s->mVolume);
  }
  return s;
}

SoundPtr Sound::Open(const std::shared_ptr<FolderItem>& file) {
  if (!file) return nullptr;
  return Open(file->NativePath());
}

void Sound::SetVolume(int volume) {
  mVolume = std::clamp(volume, 0, 100);
  if (!mImpl || !mImpl->effect) return;
  // The 0-100 scale is perceptual; the output wants a linear factor.
  float linear = QAudio::convertVolume(float(mVolume) / 100.0f, QAudio::LogarithmicVolumeScale,
                                       QAudio::LinearVolumeScale);
  mImpl->effect->setVolume(linear);
}

void Sound::Play() {
  if (!mImpl || !mImpl->effect) return;
  if (mImpl->effect->isPlaying()) mImpl->effect->stop();
  Heard& h = HeardEffects()[mImpl->effect.get()];
  h.requested = true;
  h.until = QDeadlineTimer(h.lengthMs + kTailMs);
  mImpl->effect->play();
}

void Sound::Stop() {
  if (!mImpl || !mImpl->effect) return;
  Heard& h = HeardEffects()[mImpl->effect.get()];
  h.requested = false;
  h.until = QDeadlineTimer();
  mImpl->effect->stop();
}

bool Sound::IsPlaying() const { return mImpl && mImpl->effect && mImpl->effect->isPlaying(); }

}  // namespace platform
