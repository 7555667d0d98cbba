// Painting a row of the clip list: the patterned background, the clip's text or the thumbnail of
// its picture, the title band, the selection overlay, the state button and the group badge.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "clip/data_class.h"
#include "clip/picture_cache.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "plugins/jpeg_transformation.h"
#include "sync/picture_types.h"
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

std::shared_ptr<const Thumbnail> MakeThumbnail(const platform::PicturePtr& picture, int cellWidth, int cellHeight,
                                               int fullWidth, int fullHeight) {
  platform::Need(picture);
  const int pw = picture->Width(), ph = picture->Height();
  const int fw = fullWidth > 0 ? fullWidth : pw, fh = fullHeight > 0 ? fullHeight : ph;
  auto out = std::make_shared<Thumbnail>();
  out->place = ThumbFor(cellWidth, cellHeight, fw, fh);
  const Thumb& t = out->place;
  if (t.width < 1 || t.height < 1) return out;
  // The part of the picture that the scaled picture's band comes from, drawn nearest-neighbour
  // straight into the thumbnail: only the thumbnail's pixels are visited, however large the
  // picture. Its mask goes the same way. A reduced copy is drawn as the full picture would be.
  const int sy = static_cast<int>(static_cast<int64_t>(t.sourceTop) * ph / t.scaledHeight);
  const int sh = std::max(1, std::min(ph - sy, static_cast<int>(static_cast<int64_t>(t.height) * ph / t.scaledHeight)));
  platform::PicturePtr mask = picture->HasMask() ? picture->Mask(false) : nullptr;
  auto thumb = platform::Picture::New(t.width, t.height, 32);
  {
    // The pixels alone: the mask is set aside for the draw and put back at once (nothing else
    // runs in between).
    picture->SetMask(nullptr);
    struct PutBack {
      const platform::PicturePtr& picture;
      const platform::PicturePtr& mask;
      ~PutBack() { picture->SetMask(mask); }
    } putBack{picture, mask};
    thumb->Graphics()->DrawPicture(picture, 0, 0, t.width, t.height, 0, sy, pw, sh);
  }
  if (mask) {
    auto band = platform::Picture::New(t.width, t.height, 32);
    band->Graphics()->DrawPicture(mask, 0, 0, t.width, t.height, 0, sy, pw, sh);
    // A mask that hides nothing is left out: the thumbnail then draws without composing.
    auto m = band->RGBSurface();
    bool hides = false;
    for (int y = 0; y < t.height && !hides; ++y)
      for (int x = 0; x < t.width && !hides; ++x) hides = (m->Pixel(x, y) & 0xFF) != 0;
    if (hides) thumb->SetMask(band);
  }
  out->picture = thumb;
  return out;
}

namespace {

struct Entry {
  std::weak_ptr<DataClass> clip;
  std::weak_ptr<platform::Picture> picture;  // the picture it was made from, when the clip held one
  const char* bytes = nullptr;
  size_t bytesSize = 0;
  std::string fileType;
  int cellWidth = 0, cellHeight = 0;
  uint64_t used = 0;
  std::shared_ptr<const Thumbnail> thumb;  // nullptr: the bytes give no picture
};

// At most this many thumbnails are kept (about 53 KB each at the list's size), the least recently
// painted going first.
constexpr size_t kMaxThumbnails = 256;
std::unordered_map<const DataClass*, Entry> gThumbs;
uint64_t gPaints = 0;

void Trim() {
  for (auto it = gThumbs.begin(); it != gThumbs.end();) it = it->second.clip.expired() ? gThumbs.erase(it) : ++it;
  if (gThumbs.size() < kMaxThumbnails) return;
  std::vector<uint64_t> stamps;
  for (const auto& [key, e] : gThumbs) stamps.push_back(e.used);
  auto cut = stamps.begin() + static_cast<std::ptrdiff_t>(stamps.size() / 4);
  std::nth_element(stamps.begin(), cut, stamps.end());
  for (auto it = gThumbs.begin(); it != gThumbs.end();) it = it->second.used <= *cut ? gThumbs.erase(it) : ++it;
}

bool SameSource(const Entry& e, const std::shared_ptr<DataClass>& clip, int cellWidth, int cellHeight) {
  return e.clip.lock() == clip && e.bytes == clip->mStrPic.data() && e.bytesSize == clip->mStrPic.size() &&
         e.fileType == clip->mFileType && e.cellWidth == cellWidth && e.cellHeight == cellHeight;
}

Entry& Remember(const std::shared_ptr<DataClass>& clip, int cellWidth, int cellHeight,
                std::shared_ptr<const Thumbnail> thumb, const platform::PicturePtr& picture) {
  if (gThumbs.find(clip.get()) == gThumbs.end() && gThumbs.size() >= kMaxThumbnails) Trim();
  Entry& e = gThumbs[clip.get()];
  e = Entry{};
  e.clip = clip;
  e.picture = picture;
  e.bytes = clip->mStrPic.data();
  e.bytesSize = clip->mStrPic.size();
  e.fileType = clip->mFileType;
  e.cellWidth = cellWidth;
  e.cellHeight = cellHeight;
  e.used = ++gPaints;
  e.thumb = std::move(thumb);
  return e;
}

// Thumbnails of clips that hold only their bytes, made on workers: each loader takes the clip
// asked for last, decodes its bytes and scales the thumbnail aside while the list goes on, then
// has the list painted again.
struct Request {
  std::weak_ptr<DataClass> clip;
  int cellWidth, cellHeight;
};
std::deque<Request> gRequests;
std::unordered_map<const DataClass*, std::weak_ptr<DataClass>> gRequested;
int gLoaders = 0;
constexpr int kMaxLoaders = 2;
constexpr std::size_t kMaxRequests = 32;

void LoadThumbnails() {
  struct Leave {
    ~Leave() { --gLoaders; }
  } leave;
  while (!gRequests.empty()) {
    // The latest asked first: the rows on screen now.
    const Request r = gRequests.back();
    gRequests.pop_back();
    const std::shared_ptr<DataClass> clip = r.clip.lock();
    if (!clip) continue;
    // Asked for until made: a paint meanwhile asks no second time.
    struct Made {
      const DataClass* clip;
      ~Made() { gRequested.erase(clip); }
    } made{clip.get()};
    if (!clip->PictureDeferred()) continue;  // it holds its picture now: the paint makes the thumbnail
    struct Job {
      ClipBytes bytes;  // the clip's own buffer, which no one changes: read by the worker as it is
      std::string fileType;
      int cellWidth, cellHeight;
      std::shared_ptr<const Thumbnail> thumb;
    };
    auto job = std::make_shared<Job>(Job{clip->mStrPic, clip->mFileType, r.cellWidth, r.cellHeight, nullptr});
    const char* bytes = clip->mStrPic.data();
    clip_pictures::RunDecodeAside([job] {
      try {
        // A plain JPEG is decoded only as large as the thumbnail needs it.
        int fw = 0, fh = 0;
        if (plugins::SingleScanJPEGSize(job->bytes.View(), fw, fh)) {
          const Thumb t = ThumbFor(job->cellWidth, job->cellHeight, fw, fh);
          if (auto reduced = plugins::ScaledJPEG(job->bytes.View(), t.scaledWidth, t.scaledHeight))
            job->thumb = clip_list::MakeThumbnail(reduced, job->cellWidth, job->cellHeight, fw, fh);
        }
        if (job->thumb) return;
        if (auto picture = DataClass::DecodePictureBytes(job->bytes, job->fileType))
          job->thumb = clip_list::MakeThumbnail(picture, job->cellWidth, job->cellHeight);
      } catch (const std::exception&) {
        job->thumb = nullptr;  // no memory for it: shown as a clip without picture
      }
    });
    // Kept only while the clip still has the bytes it was made from.
    if (clip->mStrPic.data() != bytes || clip->mStrPic.size() != job->bytes.size()) continue;
    if (!job->thumb) platform::DebugLog("Data list Paint: " + SnapquilModule::NoPictureReason(job->bytes));
    Remember(clip, r.cellWidth, r.cellHeight, job->thumb, nullptr);
    if (SyncWin* w = SyncWin::Existing()) w->ListD->Refresh(false);
  }
}

void RequestThumbnail(const std::shared_ptr<DataClass>& clip, int cellWidth, int cellHeight) {
  auto [it, added] = gRequested.try_emplace(clip.get(), clip);
  if (!added) {
    if (it->second.lock() == clip) return;
    it->second = clip;  // a clip gone, another at its address
  }
  gRequests.push_back({clip, cellWidth, cellHeight});
  // Rows scrolled past long ago are asked again when they come back into sight.
  while (gRequests.size() > kMaxRequests) {
    if (auto old = gRequests.front().clip.lock()) gRequested.erase(old.get());
    gRequests.pop_front();
  }
  while (gLoaders < kMaxLoaders && gLoaders < static_cast<int>(gRequests.size())) {
    ++gLoaders;
    try {
      std::make_shared<platform::FunctionThread>(LoadThumbnails, "LoadThumbnails")->Start();
    } catch (const std::exception&) {
      --gLoaders;
      throw;
    }
  }
}

}  // namespace

std::shared_ptr<const Thumbnail> ThumbnailFor(const std::shared_ptr<DataClass>& clip, int cellWidth, int cellHeight,
                                              bool* noPicture) {
  platform::Need(clip);
  if (noPicture) *noPicture = false;
  auto it = gThumbs.find(clip.get());
  if (clip->PictureDeferred()) {
    // Only the bytes: the thumbnail made from them, or made on a worker.
    if (it != gThumbs.end() && SameSource(it->second, clip, cellWidth, cellHeight)) {
      it->second.used = ++gPaints;
      if (!it->second.thumb && noPicture) *noPicture = true;
      return it->second.thumb;
    }
    // A reduced picture that came with the bytes, when it is as large as the thumbnail needs.
    int fw = 0, fh = 0;
    if (const platform::PicturePtr reduced = clip->ReducedPicture();
        reduced && plugins::SingleScanJPEGSize(clip->mStrPic.View(), fw, fh)) {
      const Thumb t = ThumbFor(cellWidth, cellHeight, fw, fh);
      if (reduced->Width() >= t.scaledWidth && reduced->Height() >= t.scaledHeight)
        return Remember(clip, cellWidth, cellHeight, MakeThumbnail(reduced, cellWidth, cellHeight, fw, fh), nullptr)
            .thumb;
    }
    RequestThumbnail(clip, cellWidth, cellHeight);
    return nullptr;
  }
  // The picture the clip holds, looked at without counting as a use: a row that shows its
  // thumbnail does not keep the whole picture held.
  const auto* held = std::get_if<platform::PicturePtr>(&clip->mData);
  platform::Need(held ? *held : nullptr);
  if (it != gThumbs.end() && SameSource(it->second, clip, cellWidth, cellHeight) && it->second.thumb) {
    // Made from this picture, or from the bytes the picture came from.
    const platform::PicturePtr madeFrom = it->second.picture.lock();
    if (!madeFrom || madeFrom == *held) {
      it->second.used = ++gPaints;
      return it->second.thumb;
    }
  }
  const platform::PicturePtr picture = clip->GetPicture();
  return Remember(clip, cellWidth, cellHeight, MakeThumbnail(picture, cellWidth, cellHeight), picture).thumb;
}

int ThumbnailsPending() { return static_cast<int>(gRequests.size()) + gLoaders; }

void ForgetThumbnails() { gThumbs.clear(); }

}  // namespace clip_list

namespace {

using namespace SnapquilModule;

platform::PicturePtr Must(platform::PicturePtr p) {
  if (!p) throw platform::NilObjectException("picture");
  return p;
}

// A picture drawn through its mask, only where the mask lets something show: an overlay that is
// clear but for a few lines costs those lines. The parts are found once per picture.
void DrawOverlay(platform::Graphics& g, const platform::PicturePtr& picture, int x, int y) {
  struct Part {
    int x, y, w, h;
  };
  struct Parts {
    std::weak_ptr<platform::Picture> picture;
    std::vector<Part> parts;
    platform::PicturePtr opaque;  // the picture without its mask, when the mask hides nothing
  };
  static std::map<const platform::Picture*, Parts> known;
  Must(picture);
  if (!picture->HasMask()) {
    g.DrawPicture(picture, x, y);
    return;
  }
  auto it = known.find(picture.get());
  if (it == known.end() || it->second.picture.lock() != picture) {
    if (known.size() > 32) known.clear();
    Parts found{picture, {}, nullptr};
    auto mask = picture->Mask(false)->RGBSurface();
    const int w = picture->Width(), h = picture->Height();
    bool hides = false;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w && !hides; ++col) hides = (mask->Pixel(col, row) & 0xFF) != 0;
    if (!hides) {
      found.opaque = picture->Clone();
      found.opaque->SetMask(nullptr);
    }
    for (int row = 0; row < h && hides; ++row) {
      int left = w, right = -1;
      for (int col = 0; col < w; ++col)
        if ((mask->Pixel(col, row) & 0xFF) != 0xFF) {
          left = std::min(left, col);
          right = col;
        }
      if (right < 0) continue;
      Part& last = found.parts.empty() ? found.parts.emplace_back(Part{left, row, right - left + 1, 0})
                                       : found.parts.back();
      if (last.x == left && last.w == right - left + 1 && last.y + last.h == row) {
        ++last.h;
      } else {
        found.parts.push_back(Part{left, row, right - left + 1, 1});
      }
    }
    it = known.insert_or_assign(picture.get(), std::move(found)).first;
  }
  if (it->second.opaque) {
    g.DrawPicture(it->second.opaque, x, y);
    return;
  }
  for (const Part& part : it->second.parts)
    g.DrawPicture(picture, x + part.x, y + part.y, part.w, part.h, part.x, part.y, part.w, part.h);
}

// A resource picture stretched to a cell's size, made once per size (only for opaque pictures,
// whose stretched copy draws the same as the stretch itself).
void DrawStretched(platform::Graphics& g, const platform::PicturePtr& picture, int w, int h) {
  platform::Need(picture);
  if (picture->Width() == w && picture->Height() == h) {
    DrawOverlay(g, picture, 0, 0);
    return;
  }
  if (picture->HasMask()) {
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
std::string VisiblePart(std::string_view text) {
  constexpr size_t kLines = 8, kLineBytes = 1000;
  size_t at = 0, lines = 0;
  while (at < text.size() && lines < kLines) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (end - at > kLineBytes) {
      size_t cut = at + kLineBytes;
      while (cut > at && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      return std::string(text.substr(0, cut));
    }
    at = end + 1;
    ++lines;
  }
  return std::string(at >= text.size() ? text : text.substr(0, at));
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
      DrawOverlay(g, data_cell_text_overlay_NS4(), 0, 0);
      return;
    }
    if (row >= static_cast<int>(gData.size())) throw platform::OutOfBoundsException("gData " + std::to_string(row));
    const std::shared_ptr<DataClass> clip = gData[static_cast<size_t>(row)];
    if (!clip) return;
    // A clip that holds only its picture's bytes is painted from its thumbnail, never decoded here;
    // a text is drawn from where the clip keeps it (a clip read from a file makes no copy of it).
    const bool deferred = clip->PictureDeferred();
    const bool isText = !deferred && clip->HoldsText();
    if (!deferred && !isText && std::holds_alternative<std::monostate>(clip->mData)) return;
    if (isText) {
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
      g.DrawString(VisiblePart(clip->TextView()), 11, 21 + offset, w - 6);
    } else {
      bool noPicture = false;
      const auto thumb = clip_list::ThumbnailFor(clip, w, h, &noPicture);
      if (noPicture) return;  // bytes that give no picture: a clip without value
      DrawStretched(g, dataBackgroundPatternG(), w, h);
      if (thumb && thumb->picture) g.DrawPicture(thumb->picture, thumb->place.x, thumb->place.y);
      if (!clip->mTitle.empty()) {
        DrawOverlay(g, TitleBand(w), 0, 7);
        DrawTitle(g, clip->mTitle, 0xFFFFFF, 0x222222, w);
      }
    }
    // The list's first selected row (its ListIndex), found without walking the whole list.
    bool first = ListD->Selected(row);
    for (int above = 0; first && above < row; ++above) first = !ListD->Selected(above);
    DrawOverlay(g, first ? data_cell_text_overlay_SL4() : data_cell_text_overlay_NS4(), 0, 0);
    const int state = std::atoi(ListD->Cell(row, 1).c_str());
    if (state < 0 || state >= static_cast<int>(mListBtnPic.size()))
      throw platform::OutOfBoundsException("row state " + std::to_string(state));
    DrawOverlay(g, mListBtnPic[static_cast<size_t>(state)], clip_list::kButtonX, clip_list::kButtonY);
    if (clip->mItemCount > 1)
      DrawOverlay(g, data_cell_multiple_item_indicator_my(), clip_list::kBadgeX, clip_list::kBadgeY);
    handled = true;
  });
  return handled;
}
