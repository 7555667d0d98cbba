// Painting a row of the clip list: the patterned background, the clip's text or the thumbnail of
// its picture, the title band, the selection overlay, the state button and the group badge.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "ui/main/clip_list_geometry.h"
#include "ui/main/clip_list_thumbs.h"
#include "ui/main/sync_win.h"

namespace clip_list {

Thumb ThumbFor(int cellWidth, int cellHeight, int pw, int ph) {
  const int boxW = cellWidth - 22, boxH = cellHeight - 4;
  Thumb t;
  t.scaledWidth = pw;
  t.scaledHeight = ph;
  int dx = 0;
  if (boxW < pw) {
    t.scaledWidth = boxW;
    // A very wide picture keeps at least one row.
    t.scaledHeight = std::max(1, static_cast<int>(static_cast<double>(ph) * boxW / pw));
    t.width = boxW;
  } else {
    dx = (boxW - pw) / 2;
    t.width = pw;
  }
  int dy = 0;
  if (t.scaledHeight < boxH) {
    dy = (boxH - t.scaledHeight) / 2;
    t.height = t.scaledHeight;
  } else {
    t.height = boxH;
    t.sourceTop = (t.scaledHeight - boxH) / 2;
  }
  t.x = 2 + dx;
  t.y = 2 + dy;
  return t;
}

Indicator IndicatorFor(int visible, int rowHeight, int count, int position) {
  Indicator ind;
  const int v = visible - 2;
  const int t = rowHeight * count - rowHeight;
  if (v >= t) return ind;
  const double q = static_cast<double>(v) / t;
  ind.height = static_cast<int>(q * (v - 6));
  if (ind.height < 1) return ind;
  ind.shown = true;
  ind.offset = static_cast<int>(q * rowHeight * position + 2);
  return ind;
}

platform::PicturePtr IndicatorPicture(int width, int height) {
  auto p = platform::Picture::New(width, height, 24);
  auto g = p->Graphics();
  g->ForeColor = 0x111111;
  g->FillRect(0, 0, width, height);
  auto m = p->Mask(true)->Graphics();
  m->ForeColor = 0xFFFFFF;
  m->FillRect(0, 0, width, height);
  // A rounded rectangle with corners 5 by 5.
  m->ForeColor = 0x666666;
  const int corner = std::min(5, height);
  m->FillOval(0, 0, width, corner);
  m->FillOval(0, height - corner, width, corner);
  if (height > 4) m->FillRect(0, 2, width, height - 4);
  return p;
}

std::shared_ptr<const Thumbnail> MakeThumbnail(const platform::PicturePtr& picture, int cellWidth, int cellHeight) {
  platform::Need(picture);
  const int pw = picture->Width(), ph = picture->Height();
  auto out = std::make_shared<Thumbnail>();
  out->place = ThumbFor(cellWidth, cellHeight, pw, ph);
  const Thumb& t = out->place;
  if (t.width < 1 || t.height < 1) return out;
  // Nearest neighbour from the picture straight into the drawn part: the thumbnail's pixel (x, y)
  // is the scaled picture's pixel (x, y + sourceTop), which is the source pixel under its centre.
  auto src = picture->RGBSurface();
  auto dst = platform::Picture::New(t.width, t.height, 32);
  auto out_px = dst->RGBSurface();
  std::shared_ptr<platform::RGBSurface> srcMask, dstMask;
  if (picture->HasMask()) {
    srcMask = picture->Mask(false)->RGBSurface();
    dstMask = dst->Mask(true)->RGBSurface();
  }
  std::vector<int> columns(static_cast<size_t>(t.width));
  for (int x = 0; x < t.width; ++x)
    columns[static_cast<size_t>(x)] =
        std::min(pw - 1, static_cast<int>((2 * static_cast<int64_t>(x) + 1) * pw / (2 * int64_t(t.scaledWidth))));
  for (int y = 0; y < t.height; ++y) {
    const int sy = std::min(
        ph - 1, static_cast<int>((2 * static_cast<int64_t>(y + t.sourceTop) + 1) * ph / (2 * int64_t(t.scaledHeight))));
    for (int x = 0; x < t.width; ++x) {
      const int sx = columns[static_cast<size_t>(x)];
      out_px->SetPixel(x, y, src->Pixel(sx, sy));
      if (dstMask) dstMask->SetPixel(x, y, srcMask->Pixel(sx, sy));
    }
  }
  out->picture = dst;
  return out;
}

namespace {

struct Entry {
  std::weak_ptr<DataClass> clip;
  std::weak_ptr<platform::Picture> picture;
  const char* bytes = nullptr;
  size_t bytesSize = 0;
  std::string fileType;
  int cellWidth = 0, cellHeight = 0;
  std::shared_ptr<const Thumbnail> thumb;
};

// At most this many thumbnails are kept (about 53 KB each at the list's size).
constexpr size_t kMaxThumbnails = 256;
std::unordered_map<const DataClass*, Entry> gThumbs;

void Trim() {
  for (auto it = gThumbs.begin(); it != gThumbs.end();) it = it->second.clip.expired() ? gThumbs.erase(it) : ++it;
  if (gThumbs.size() >= kMaxThumbnails) gThumbs.clear();
}

}  // namespace

std::shared_ptr<const Thumbnail> ThumbnailFor(const std::shared_ptr<DataClass>& clip, int cellWidth, int cellHeight) {
  platform::Need(clip);
  platform::PicturePtr picture = clip->GetPicture();
  platform::Need(picture);
  auto it = gThumbs.find(clip.get());
  if (it != gThumbs.end()) {
    const Entry& e = it->second;
    if (e.clip.lock() == clip && e.picture.lock() == picture && e.bytes == clip->mStrPic.data() &&
        e.bytesSize == clip->mStrPic.size() && e.fileType == clip->mFileType && e.cellWidth == cellWidth &&
        e.cellHeight == cellHeight)
      return e.thumb;
  }
  Entry e;
  e.clip = clip;
  e.picture = picture;
  e.bytes = clip->mStrPic.data();
  e.bytesSize = clip->mStrPic.size();
  e.fileType = clip->mFileType;
  e.cellWidth = cellWidth;
  e.cellHeight = cellHeight;
  e.thumb = MakeThumbnail(picture, cellWidth, cellHeight);
  if (it == gThumbs.end() && gThumbs.size() >= kMaxThumbnails) Trim();
  auto thumb = e.thumb;
  gThumbs[clip.get()] = std::move(e);
  return thumb;
}

void ForgetThumbnails() { gThumbs.clear(); }

}  // namespace clip_list

namespace {

using namespace SnapquilModule;

platform::PicturePtr Must(platform::PicturePtr p) {
  if (!p) throw platform::NilObjectException("picture");
  return p;
}

// A resource picture stretched to a cell's size, made once per size (only for opaque pictures,
// whose stretched copy draws the same as the stretch itself).
void DrawStretched(platform::Graphics& g, const platform::PicturePtr& picture, int w, int h) {
  platform::Need(picture);
  if (picture->HasMask() || (picture->Width() == w && picture->Height() == h)) {
    g.DrawPicture(picture, 0, 0, w, h, 0, 0, picture->Width(), picture->Height());
    return;
  }
  static std::map<std::tuple<const platform::Picture*, int, int>, std::pair<std::weak_ptr<platform::Picture>,
                                                                           platform::PicturePtr>>
      stretched;
  auto key = std::make_tuple(picture.get(), w, h);
  auto it = stretched.find(key);
  if (it == stretched.end() || it->second.first.lock() != picture) {
    if (stretched.size() > 16) stretched.clear();
    auto copy = platform::Picture::New(w, h, 32);
    copy->Graphics()->DrawPicture(picture, 0, 0, w, h, 0, 0, picture->Width(), picture->Height());
    it = stretched.insert_or_assign(key, std::make_pair(std::weak_ptr<platform::Picture>(picture), copy)).first;
  }
  g.DrawPicture(it->second.second, 0, 0);
}

// The band under a picture row's title: black, letting about a third of the thumbnail show.
platform::PicturePtr TitleBand(int w) {
  static platform::PicturePtr band;
  if (!band || band->Width() != w) {
    band = platform::Picture::New(w, 11, 24);
    auto g = band->Graphics();
    g->ForeColor = 0x000000;
    g->FillRect(0, 0, w, 11);
    auto m = band->Mask(true)->Graphics();
    m->ForeColor = 0x555555;
    m->FillRect(0, 0, w, 11);
  }
  return band;
}

// What of a text can show in a row: a few lines, none longer than a row could hold. Lines below
// the cell would be cut off anyway; laying them out would only cost time.
std::string VisiblePart(const std::string& text) {
  constexpr size_t kLines = 8, kLineBytes = 1000;
  size_t at = 0, lines = 0;
  while (at < text.size() && lines < kLines) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end - at > kLineBytes) {
      size_t cut = at + kLineBytes;
      while (cut > at && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      return text.substr(0, cut);
    }
    at = end + 1;
    ++lines;
  }
  return at >= text.size() ? text : text.substr(0, at);
}

void DrawTitle(platform::Graphics& g, const std::string& title, platform::Color text, platform::Color line, int w) {
  g.Bold = true;
  g.TextSize = 9;
  g.ForeColor = text;
  g.DrawString(title, 12, 16);
  g.Bold = false;
  g.ForeColor = line;
  g.DrawLine(0, 18, w, 18);
}

}  // namespace

bool SyncWin::ListD_CellBackgroundPaint(platform::Graphics& g, int row, int column) {
  bool handled = false;
  platform::CatchAndLog("Data list Paint", [&] {
    if (column != 0) return;
    const int w = g.Width(), h = g.Height();
    if (row < 0 || row >= ListD->ListCount()) {
      g.ForeColor = 0x444444;
      g.FillRect(0, 0, w, h);
      g.DrawPicture(Must(data_cell_text_overlay_NS4()), 0, 0);
      return;
    }
    if (row >= static_cast<int>(gData.size())) throw platform::OutOfBoundsException("gData " + std::to_string(row));
    const std::shared_ptr<DataClass> clip = gData[static_cast<size_t>(row)];
    if (!clip) return;
    const DataValue& value = clip->Value();
    if (std::holds_alternative<std::monostate>(value)) return;
    if (const auto* text = std::get_if<std::string>(&value)) {
      DrawStretched(g, dataBackgroundPatternX(), w, h);
      int offset = 0;
      if (!clip->mTitle.empty()) {
        g.ForeColor = 0x82CFFC;
        g.FillRect(0, 7, w, 11);
        DrawTitle(g, clip->mTitle, 0x000000, 0x1F648F, w);
        offset = 11;
      }
      g.Bold = false;
      g.TextSize = 10;
      g.ForeColor = 0x333333;
      g.DrawString(VisiblePart(*text), 11, 21 + offset, w - 6);
    } else {
      DrawStretched(g, dataBackgroundPatternG(), w, h);
      const auto thumb = clip_list::ThumbnailFor(clip, w, h);
      if (thumb->picture) g.DrawPicture(thumb->picture, thumb->place.x, thumb->place.y);
      if (!clip->mTitle.empty()) {
        g.DrawPicture(TitleBand(w), 0, 7);
        DrawTitle(g, clip->mTitle, 0xFFFFFF, 0x222222, w);
      }
    }
    g.DrawPicture(Must(ListD->ListIndex() == row ? data_cell_text_overlay_SL4() : data_cell_text_overlay_NS4()), 0,
                  0);
    const int state = std::atoi(ListD->Cell(row, 1).c_str());
    if (state < 0 || state >= static_cast<int>(mListBtnPic.size()))
      throw platform::OutOfBoundsException("row state " + std::to_string(state));
    g.DrawPicture(Must(mListBtnPic[static_cast<size_t>(state)]), clip_list::kButtonX, clip_list::kButtonY);
    if (clip->mItemCount > 1)
      g.DrawPicture(Must(data_cell_multiple_item_indicator_my()), clip_list::kBadgeX, clip_list::kBadgeY);
    handled = true;
  });
  return handled;
}
