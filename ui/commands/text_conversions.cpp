// The text conversions of a text clip, changed in place with an undo copy.
#include "ui/commands/text_conversions.h"

#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/web_search.h"
#include "platform/text.h"
#include "plugins/text_mbs.h"
#include "sync/group_message.h"
#include "ui/main/sync_win.h"

using C = ClipCommand;

std::optional<std::string> ConvertClipText(ClipCommand command, const std::string& text) {
  switch (command) {
    case C::HTMLencode: return plugins::EncodingToHTMLMBS(text);
    case C::HTMLdecode: return plugins::DecodingFromHTMLMBS(text);
    case C::URLencode: return plugins::EncodingToURLMBS(text);
    case C::URLencode2: return SnapquilModule::URLencode2(text);
    case C::URLdecode: return plugins::ValidUTF8MBS(platform::DecodeURLComponent(text));
    case C::Base64encode: return plugins::EncodeBase64LinesMBS(text);
    case C::Base64decode: return plugins::ValidUTF8MBS(plugins::DecodeBase64MBS(text));
    case C::Titlecase: return plugins::TitleCaseMBS(text);
    case C::Uppercase: return platform::TextUpper(text);
    case C::Lowercase: return platform::TextLower(text);
    case C::ReplaceEndOfLineMac: return platform::ReplaceLineEndings(text, "\r");
    case C::ReplaceEndOfLineWin: return platform::ReplaceLineEndings(text, "\r\n");
    case C::ReplaceEndOfLineUnix: return platform::ReplaceLineEndings(text, "\n");
    case C::ConvertSJISToUTF8:
      return plugins::ValidUTF8MBS(platform::ConvertToUTF8(text, platform::TextEncoding::ShiftJIS));
    case C::ConvertUTF8ToSJIS: return platform::ConvertFromUTF8(text, platform::TextEncoding::ShiftJIS);
    default: return std::nullopt;
  }
}

namespace {

// The frame of the three commands: the clip taken at the row, its new text computed, then (with the
// clip found again, since a conversion may give way) the undo copy, the text, the rebuilt raw
// message in the clip's place, and the list redrawn.
void ConvertAt(SyncWin& win, int32_t row, const std::string& caption, CommandGroup group) {
  using namespace SnapquilModule;
  const auto clip = SyncWin::ClipAt(row);
  if (!clip) return;
  const auto* text = std::get_if<std::string>(&clip->Value());
  if (!text) return;  // a picture clip keeps its picture
  const auto command = CommandForCaption(caption, group);
  if (!command) return;
  const auto converted = ConvertClipText(*command, *text);
  if (!converted) return;

  if (SyncWin::FindClipRow(clip) < 0) return;
  clip->SetUndo();
  clip->mData = *converted;
  const auto kept = CreateSnapquilData(clip, "");
  const int32_t at = SyncWin::FindClipRow(clip);
  if (kept && kept != clip && at >= 0) gData[static_cast<size_t>(at)] = kept;
  SnapquilDataChanged();
  if (win.ListD) win.ListD->Refresh(true);
}

}  // namespace

void SyncWin::DoDataStringConvert(int32_t row, const std::string& caption) {
  ConvertAt(*this, row, caption, CommandGroup::Text);
}

void SyncWin::DoDataReplaceEOL(int32_t row, const std::string& caption) {
  ConvertAt(*this, row, caption, CommandGroup::LineEnd);
}

void SyncWin::DoDataConvertCode(int32_t row, const std::string& caption) {
  ConvertAt(*this, row, caption, CommandGroup::Encoding);
}
