/*
 * Loads pictures and sounds on request and caches them in two static tables. The header's name
 * lists generate the table rows, the index constants and the accessors, so all three agree by
 * order. Accessors pick their row by index, name lookups scan the table, and both end in Load.
 * Changing the folder override leaves the caches filled, so ResetResourceCaches must follow for
 * loaded items to change.
 */
#include "core/resources.h"

#include "platform/executable.h"
#include "platform/picture_codecs.h"

namespace SnapquilModule {

namespace {

platform::FolderItemPtr gOverride;

struct PictureSlot {
  const char* name;
  platform::PicturePtr cache;
};

struct SoundSlot {
  const char* name;
  platform::SoundPtr cache;
  // Tells a sound that failed or was released from one not yet looked for.
  bool tried = false;
};

// The entry cursor00 becomes the row {"cursor00", nullptr}, which Load turns into the file name
// "cursor00.png".
#define SNAPQUIL_PICTURE_SLOT(name) PictureSlot{#name, nullptr},
#define SNAPQUIL_SOUND_SLOT(name) SoundSlot{#name, nullptr, false},
PictureSlot gPictures[] = {SNAPQUIL_PICTURES(SNAPQUIL_PICTURE_SLOT)};
SoundSlot gSounds[] = {SNAPQUIL_SOUNDS(SNAPQUIL_SOUND_SLOT)};
#undef SNAPQUIL_PICTURE_SLOT
#undef SNAPQUIL_SOUND_SLOT

// Constants count from 0 in list order: icnSnapquilVaxil128 is 0, switchSync14 is 1, the same as
// their rows in gPictures.
enum {
#define SNAPQUIL_INDEX(name) kPicture_##name,
  SNAPQUIL_PICTURES(SNAPQUIL_INDEX)
#undef SNAPQUIL_INDEX
};
enum {
#define SNAPQUIL_INDEX(name) kSound_##name,
  SNAPQUIL_SOUNDS(SNAPQUIL_INDEX)
#undef SNAPQUIL_INDEX
};

platform::PicturePtr Load(PictureSlot& slot) {
  if (slot.cache) return slot.cache;
  platform::FolderItemPtr folder = ResourcesFolder();
  if (!folder) return nullptr;
  platform::FolderItemPtr file = folder->Child(std::string(slot.name) + ".png");
  if (file) slot.cache = platform::OpenPictureFile(file->NativePath());
  return slot.cache;
}

platform::SoundPtr Load(SoundSlot& slot) {
  if (slot.tried) return slot.cache;
  // Set before the folder is located, so a missing folder also uses up the one try.
  slot.tried = true;
  platform::FolderItemPtr folder = ResourcesFolder();
  if (folder) slot.cache = platform::Sound::Open(folder->Child(std::string(slot.name) + ".wav"));
  return slot.cache;
}

}  // namespace

platform::FolderItemPtr ResourcesFolder() {
  if (gOverride) return gOverride;
  platform::FolderItemPtr exe = platform::ExecutableFile();
  if (!exe) return nullptr;
  platform::FolderItemPtr folder = exe->Parent();
  if (!folder) return nullptr;
  // Two steps up: from the executable to bin, then to the folder that holds both bin and
  // Resources.
  platform::FolderItemPtr top = folder->Parent();
  if (!top) return nullptr;
  return top->Child("Resources");
}

#define SNAPQUIL_DEFINE_PICTURE(name) \
  platform::PicturePtr name() { return Load(gPictures[kPicture_##name]); }
#define SNAPQUIL_DEFINE_SOUND(name) \
  platform::SoundPtr name() { return Load(gSounds[kSound_##name]); }
SNAPQUIL_PICTURES(SNAPQUIL_DEFINE_PICTURE)
SNAPQUIL_SOUNDS(SNAPQUIL_DEFINE_SOUND)
#undef SNAPQUIL_DEFINE_PICTURE
#undef SNAPQUIL_DEFINE_SOUND

void PlaySound(const platform::SoundPtr& sound) {
  if (!gPlaySound) return;
  if (!sound) return;
  sound->SetVolume(25);
  sound->Play();
}

void ReleaseSounds() {
  // The tried marks stay set, so a request after this gets nullptr and does not load the sound
  // again.
  for (SoundSlot& s : gSounds) s.cache.reset();
}

void SetResourcesFolderOverride(const platform::FolderItemPtr& folder) { gOverride = folder; }

void ResetResourceCaches() {
  for (PictureSlot& p : gPictures) p.cache.reset();
  for (SoundSlot& s : gSounds) {
    s.cache.reset();
    // Without this, Load would go on returning the emptied cache.
    s.tried = false;
  }
}

platform::PicturePtr PictureNamed(const std::string& name) {
  for (PictureSlot& p : gPictures)
    if (name == p.name) return Load(p);
  return nullptr;
}

platform::SoundPtr SoundNamed(const std::string& name) {
  for (SoundSlot& s : gSounds)
    if (name == s.name) return Load(s);
  return nullptr;
}

}  // namespace SnapquilModule
