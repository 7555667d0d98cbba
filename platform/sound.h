#pragma once
// Interface sounds: a WAV file opened once and played fire and forget. Playing never waits for the
// end (with no audio device a sound never ends), and a sound that cannot play plays nothing.
#include <memory>
#include <string>

namespace platform {

class FolderItem;

class Sound;
using SoundPtr = std::shared_ptr<Sound>;

class Sound {
 public:
  // nullptr when the file is missing, unreadable or not a PCM WAV file.
  static SoundPtr Open(const std::string& path);
  static SoundPtr Open(const std::shared_ptr<FolderItem>& file);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // 0 (silent) to 100 (full); values outside are clamped. A new sound has 100.
  int Volume() const { return mVolume; }
  void SetVolume(int volume);

  // Starts playback (from the start when it is already playing) and returns at once.
  void Play();
  void Stop();
  // True while the output reports the sound as playing (only ever true with an audio device).
  bool IsPlaying() const;
  std::string Path() const { return mPath; }

 private:
  explicit Sound(std::string path);
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  std::string mPath;
  int mVolume = 100;
};

// Runs the event loop (no user input) while a sound asked to play is still heard, at most maxMs:
// the way out of the application calls it, so that a sound played on the way (the link's sound on
// Quit) is heard to its end.
void FinishSounds(int maxMs = 2000);

// True when the bytes start a PCM WAV file with a format and a data chunk.
bool IsPCMWave(const std::string& bytes);

}  // namespace platform
