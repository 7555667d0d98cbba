#pragma once
// The application's pictures and sounds, each a file named after its accessor in the folder
// "Resources" beside the executable's folder (bin/SnapquilVaxil -> Resources/). A picture is loaded
// by its first request and kept; while it fails to load it is looked for again on every request.
// A sound is looked for once per run and released at shutdown.
#include <string>

#include "platform/files.h"
#include "platform/picture.h"
#include "platform/sound.h"

#define SNAPQUIL_PICTURES(X)                                                                       \
  X(icnSnapquilVaxil128)                                                                           \
  X(switchSync14) X(switch_overlay2_16) X(listBackgroundSync) X(listBackgroundApp) X(ledonMy1)     \
  X(ledoffMy1) X(option_button) X(PassCodeServer) X(navbar_brack) X(PlusBtnPicS) X(MinusBtnPicS)   \
  X(MinusBtnPicD) X(data_cell_text_overlay_arrow2) X(data_cell_text_overlay_delete2)               \
  X(data_cell_text_overlay_check2) X(data_cell_text_overlay_edit2) X(dataBackgroundPatternX)       \
  X(dataBackgroundPatternG) X(data_cell_text_overlay_NS4) X(data_cell_text_overlay_SL4)            \
  X(data_cell_multiple_item_indicator_my) X(FolderIcon28) X(data_edit_bottom_button230x)           \
  X(dataEditEditBtn) X(dataEditCancel) X(dateEditDeleteBtnS) X(dateEditDeleteDisS)                 \
  X(dataEditUnGroupBtnS) X(dataEditUnGroupDisS) X(dataEditSaveBtnS) X(dataEditSaveDisS)            \
  X(dataEditGroupBtnS) X(dataEditGroupDisS) X(SendBtnPicE) X(SendBtnPicD) X(FolderBtnPicS)         \
  X(FolderBtnPicD) X(data_edit_bottom_toolbar230x) X(data_edit_function)                           \
  X(preview_function_board230) X(data_edit_left_arrow_enable) X(data_edit_left_arrow_disable)      \
  X(data_edit_right_arrow_enable) X(data_edit_right_arrow_disable) X(cursor00) X(sstmerShatter)    \
  X(sstimerPlus) X(sstmerMinus) X(sstmerPause) X(sstmerPlay) X(sstmerClose)                        \
  X(status_connected_my1) X(status_not_connected_my1) X(status_highlighted_my1)                    \
  X(status_highlighted_msk_my1) X(status_not_connected_msk_my1)

// In the order they are released at shutdown.
#define SNAPQUIL_SOUNDS(X)                                                                         \
  X(data_cell_selected_m) X(data_cell_added_m) X(data_cell_held_m) X(startup_my0104) X(delete_m)   \
  X(sync_connected_my0102) X(disconnect_m) X(MyShatterSound)

namespace SnapquilModule {

#define SNAPQUIL_DECLARE_PICTURE(name) platform::PicturePtr name();
#define SNAPQUIL_DECLARE_SOUND(name) platform::SoundPtr name();
SNAPQUIL_PICTURES(SNAPQUIL_DECLARE_PICTURE)
SNAPQUIL_SOUNDS(SNAPQUIL_DECLARE_SOUND)
#undef SNAPQUIL_DECLARE_PICTURE
#undef SNAPQUIL_DECLARE_SOUND

// Interface sounds on or off (start value true); defined with the core state (core/core_state.h).
extern bool gPlaySound;

// Plays an interface sound at volume 25 while sound is on; with sound off the sound is left
// untouched. A nil sound plays nothing. Returns at once.
void PlaySound(const platform::SoundPtr& sound);

// Releases the cached sounds, at application shutdown.
void ReleaseSounds();

// The resources folder, located anew on every call; nullptr when it cannot be located.
platform::FolderItemPtr ResourcesFolder();

// Points the accessors at another folder (nullptr: back to the folder beside the executable).
void SetResourcesFolderOverride(const platform::FolderItemPtr& folder);
// Empties every cache and load mark, as at start.
void ResetResourceCaches();

// By name, for code that names a resource in a table; nullptr for a name that is none of ours.
platform::PicturePtr PictureNamed(const std::string& name);
platform::SoundPtr SoundNamed(const std::string& name);

}  // namespace SnapquilModule
