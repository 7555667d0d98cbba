// The clip list's context menu and the two command submenus that every clip menu takes.
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/text_constants.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "ui/commands/command_registry.h"
#include "ui/main/sync_win.h"
#include "web/google_translate.h"
#include "web/rav_net_info.h"

using C = ClipCommand;

namespace {

void AddCommand(const platform::MenuItemPtr& menu, C id) { menu->Append(CommandItem(id)); }
void AddSeparator(const platform::MenuItemPtr& menu) { menu->Append(platform::MenuItem::Separator()); }

// Appends the leaves in the order given. The root itself carries no command tag, so CommandOf
// yields nothing for it.
platform::MenuItemPtr Submenu(const std::string& caption, std::initializer_list<C> leaves) {
  auto menu = MenuRoot(caption);
  for (C id : leaves) AddCommand(menu, id);
  return menu;
}

}  // namespace

// Builds a fresh tree on each call, so captions follow the current language. Order and content
// must stay in step with TransformMenuLeaves, which lists the same leaves flat.
platform::MenuItemPtr SyncWin::MakeTransformMenu() {
  using namespace SnapquilModule;
  auto root = MenuRoot(kTransform());

  auto rotation = Submenu(kRotation(), {C::Rotate180, C::Rotate090, C::Rotate270, C::RotationFree});
  AddSeparator(rotation);
  AddCommand(rotation, C::FlipHorizontal);
  AddCommand(rotation, C::FlipVertical);
  root->Append(rotation);

  auto tone = Submenu(kTone(), {C::Grayscale, C::Invert, C::Sepia});
  AddSeparator(tone);
  for (C id : {C::Gamma, C::Level, C::ContrastBrightness, C::Modulate, C::RGBConvert, C::EraseBlueTint})
    AddCommand(tone, id);
  root->Append(tone);

  auto filter = MenuRoot(kFilter());
  filter->Append(Submenu(kArtsitic(), {C::OilPaint, C::Charcoal}));
  filter->Append(Submenu(kSharpen(), {C::Sharpen, C::SharpenValue, C::UnsharpMask}));
  filter->Append(Submenu(kNoise(), {C::NoiseAdd, C::NoiseReduce, C::NoiseMedian, C::NoiseDespeckle}));
  filter->Append(Submenu(kPixelate(), {C::Mosaic}));
  filter->Append(Submenu(kBlur(), {C::Blur, C::BlurValue, C::BlurGaussian, C::BlurMotion}));
  filter->Append(Submenu(kStylize(), {C::Spread, C::Solarize, C::Emboss, C::Edge}));
  filter->Append(Submenu(kDistort(), {C::Shear, C::Wave, C::Swirl, C::Impload}));
  AddSeparator(filter);
  root->Append(filter);

  root->Append(Submenu(kSize(), {C::SizeScale, C::Trimming}));
  root->Append(Submenu(kFormat(), {C::ToPNG, C::ToJPEG, C::ToTIFF, C::ToBMP, C::ToGIF}));
  return root;
}

// The conversions come first, in the order TextMenuLeaves repeats.
platform::MenuItemPtr SyncWin::MakeStrConvMenu() {
  using namespace SnapquilModule;
  auto root = MenuRoot(kMojiTransform());
  root->Append(Submenu(kEncodeDecode(), {C::HTMLencode, C::HTMLdecode, C::URLencode, C::URLencode2, C::URLdecode,
                                         C::Base64encode, C::Base64decode}));
  root->Append(Submenu(kCapitalSmall(), {C::Titlecase, C::Uppercase, C::Lowercase}));
  // The shared translation menu itself (owned by translation, not by this menu); only once it exists.
  if (GoogleTranslateModule::gLangMenu) root->Append(GoogleTranslateModule::gLangMenu);
  return root;
}

// Builds the menu for the selected row, from the general commands to those that fit the clip's
// kind. Each early return marks a state with a shorter menu: edit mode, no row under the
// selection, or a group. A null result means there is nothing to offer.
platform::MenuItemPtr SyncWin::MakeListContextMenu() {
  using namespace SnapquilModule;
  // Cleared before any return, so a call that yields no menu leaves no clip of an earlier one
  // behind.
  mMenuClip.reset();
  const int32_t row = mSelListIndex;
  const auto clip = ClipAt(row);
  const bool onRow = clip != nullptr;

  // Uses the same pair of conditions as DoListPaste for "MyCp": the raw type alone is not enough
  // without the clip kept in mClipMyData. The inner block ends the clipboard object's life before
  // the yields below.
  bool pasteContent = false;
  {
    platform::Clipboard clipboard;
    pasteContent = clipboard.TextAvailable() || clipboard.PictureAvailable() ||
                   (mClipMyData && clipboard.RawDataAvailable("MyCp"));
  }
  if (!pasteContent && !onRow) return nullptr;
  // Holds the clip itself, not its row, because rows can shift while the menu is open. It is null
  // when only pasting is possible.
  mMenuClip = clip;

  auto root = MenuRoot("");
  if (mEditMode) {
    int32_t checked = 0;
    // The list and its count are read again on each pass, because the yield lets events run that
    // may change them.
    for (int r = 0; ListD && r < ListD->ListCount(); ++r) {
      if (ListD->Cell(r, 1) == "2") ++checked;
      platform::Yield();
    }
    mSelCount = checked;
    // With no row checked only the cancel command appears; one adds clearing and a separator; two
    // or more also add grouping, which needs at least two clips.
    if (mSelCount >= 1) AddCommand(root, C::EditModeSelItemClear);
    if (mSelCount >= 2) AddCommand(root, C::EditModeSelItemBinding);
    if (mSelCount >= 1) AddSeparator(root);
    AddCommand(root, C::EditModeCancel);
    return root;
  }

  if (gUndoDataClass) {
    // The caption follows the undo state ("Undo" or "Redo"); both run the one swap.
    auto undo = CommandItem(C::Undo);
    undo->Text = gUndoMessage.empty() ? kUndo() : gUndoMessage;
    root->Append(undo);
    AddSeparator(root);
  }
  if (onRow) {
    AddCommand(root, C::Cut);
    AddCommand(root, C::Copy);
  }
  if (pasteContent) AddCommand(root, C::Paste);
  // Off a row, Paste is certain to be in the menu by now, since the earlier check let no other
  // case through.
  if (!onRow) return root;

  AddCommand(root, C::Clear);
  AddCommand(root, C::Duplicate);
  AddSeparator(root);
  const bool group = GetCountItems(*clip) > 1;
  if (group) {
    AddCommand(root, C::Ungroup);
    AddSeparator(root);
  }
  AddCommand(root, C::EditMode);
  // A clip of several items gets no conversion, saving or posting commands; it has to be ungrouped
  // first.
  if (group) return root;

  // Type 0 is handled as text, and any other value gets the picture transforms.
  const bool text = clip->mDataType == 0;
  AddSeparator(root);
  if (text) {
    root->Append(MakeStrConvMenu());
    AddCommand(root, C::ShowURL);
    AddCommand(root, C::GoogleSearch);
  } else {
    root->Append(MakeTransformMenu());
  }
  for (C id : {C::Save, C::Export, C::PasteToEvernote, C::ReadFromFolder}) AddCommand(root, id);
  AddSeparator(root);
  AddCommand(root, C::PostTwitter);
  if (!RavNetInfo::gTwitterTargetVerifier.empty()) {
    auto favorites = MenuRoot(kAddRecentTwitterFavorites());
    const auto accounts = RavNetInfo::gTwitterAcount;  // as they stand now: a yield may change the store
    for (const auto& name : accounts) {
      // All accounts share one tag, so the caption alone tells which one was chosen.
      favorites->Append(platform::MenuItem::New(name, FavoritesTag()));
      platform::Yield();
    }
    root->Append(favorites);
  }
  AddSeparator(root);
  AddCommand(root, C::Preferences);
  // The key is read while the menu is built, so pressing Shift once it is open adds nothing.
  if (platform::AsyncShiftKeyDown()) {
    AddSeparator(root);
    AddCommand(root, C::SaveRawData);
  }
  return root;
}

void SyncWin::ShowListContextMenu() {
  platform::CatchAndLog("ListD_MouseDown", [this] {
    const auto menu = MakeListContextMenu();
    if (!menu) return;
    const auto chosen = menu->PopUp();
    // Runs before mMenuClip is released, so the clip is still held while the chosen command is
    // dispatched.
    if (chosen) DoListContext(chosen);
    mMenuClip.reset();  // also when the menu was dismissed
  });
}
