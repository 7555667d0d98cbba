#include "web/tweet_win.h"

#include <algorithm>
#include <string>

#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/desktop.h"
#include "platform/file_dialog.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/picture_codecs.h"
#include "plugins/picture_plugins.h"
#include "plugins/png_bytes.h"
#include "web/tweet_support.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

namespace {

int CodePoints(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::string TweetWin::kShortestURL() {
  return platform::SystemGetLocalizedString("TweetWin.kShortestURL", "Shortest URL");
}
std::string TweetWin::kAddTwitPic() { return platform::SystemGetLocalizedString("TweetWin.kAddTwitPic", "Add picture..."); }
std::string TweetWin::kRemoveTwitPic() {
  return platform::SystemGetLocalizedString("TweetWin.kRemoveTwitPic", "Remove picture");
}
std::string TweetWin::kNotSelectURL() {
  return platform::SystemGetLocalizedString("TweetWin.kNotSelectURL", "Please select the part of shortened URL...");
}

std::string TweetWin::kNotShortened(const std::string& why) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString("TweetWin.kNotShortened", "The link was not shortened: <XXXXX>"), why);
}

TweetWin::TweetWin() : platform::Window(Frame::Document) {
  SetTitle("Tweet");
  SetBounds(Left(), Top(), 425, 264);
  SetResizable(false);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);

  MsgST = &Add<platform::Label>("MsgST", 8, 7, 100, 20);
  MsgST->SetText("Message:");
  MsgST->SetTextSize(12);
  message = &Add<platform::TextArea>("message", 5, 30, 250, 150);
  message->SetTextSize(12);
  piccv = &Add<platform::Canvas>("piccv", 265, 30, 150, 150);
  post = &Add<platform::PushButton>("post", 325, 215, 80, 20);
  post->SetCaption(SnapquilModule::kPost());
  count = &Add<platform::Label>("count", 8, 187, 100, 20);
  count->SetText("140");
  count->SetBold(true);
  count->SetTextColor(0x000000);
  count->SetTextSize(12);
  PostOptionPM = &Add<platform::PopupMenu>("PostOptionPM", 296, 217, 20, 18);
  PostOptionPM->LockLeft = false;
  PostOptionPM->LockRight = true;
  twcc = &Add<TweetWin_twcc>("twcc", 8, 212, 281, 32);
  twcc->ownerWindow = this;
  twcc->CreateControls();

  message->OnTextChange = [this] { message_TextChange(); };
  post->OnAction = [this] { post_Action(); };
  PostOptionPM->OnOpen = [this] { PostOptionPM_Open(); };
  PostOptionPM->OnChange = [this] { PostOptionPM_Change(); };
  twcc->OnFinishOAuth = [this] { twcc_FinishOAuth(); };
  // While a web request of this window runs, Post reads Cancel and ends it.
  WebTransfer::ShowBusyWith(this, [this](bool busy) {
    post->SetCaption(busy ? SnapquilModule::kCancel() : SnapquilModule::kPost());
  });
}

TweetWin::~TweetWin() {
  WebTransfer::Cancel(this, true);
  WebTransfer::ShowBusyWith(this, {});
}

// Closing the window ends its request under way.
void TweetWin::CloseEvent() {
  WebTransfer::Cancel(this, true);
  platform::Window::CloseEvent();
}

TweetWin& TweetWin::Get() {
  const bool made = platform::SingleWindow<TweetWin>::Existing() == nullptr;
  TweetWin& w = platform::SingleWindow<TweetWin>::Get();
  if (made) w.Show();
  return w;
}

TweetWin* TweetWin::Existing() { return platform::SingleWindow<TweetWin>::Existing(); }

void TweetWin::message_TextChange() { UpdateCount(); }

void TweetWin::UpdateCount() {
  const int left = TweetSupport::CharactersLeft(message->Text(), mPicFilePic != nullptr);
  count->SetText(std::to_string(left));
  count->SetTextColor(left < 0 ? 0xFF0000 : 0x000000);
}

void TweetWin::post_Action() {
  if (WebTransfer::Cancel(this)) return;  // the button reads Cancel meanwhile
  if (!TwitterOAuth::CredentialsComplete()) {
    mDoPost = true;
    twcc->DoOAuth();
    return;
  }
  StartTweet();
}

void TweetWin::twcc_FinishOAuth() {
  if (mDoPost) StartTweet();
}

void TweetWin::StartTweet() {
  mDoPost = false;
  // The text and the file as they are now: the window may change while the post runs.
  const std::string text = message->Text();
  const platform::FolderItemPtr file = mPicFile;
  bool posted = false, closed = false;
  {
    WebTransfer::Running run(this);
    if (!run.Started()) return;
    // True only for a post the service took (and, with a picture, an upload that gave its link);
    // nothing to send counts as no post.
    posted = TwitterOAuth::DoTweet(text, file, 1);
    closed = run.OwnerClosed();
  }
  if (posted) {
    if (!closed) Close();
    return;
  }
  // The window, when it is still open, keeps its text and picture for another try. The user's own
  // cancel leaves no failure to tell.
  if (!closed) platform::Beep();
  const std::string& why = TwitterOAuth::LastFailure();
  if (!why.empty()) platform::MsgBox(why);
}

void TweetWin::PostOptionPM_Open() {
  PostOptionPM->AddRow(kShortestURL());
  PostOptionPM->SetRowTag(PostOptionPM->ListCount() - 1, kTagShortest);
  PostOptionPM->AddSeparator();
  PostOptionPM->AddRow(kAddTwitPic());
  PostOptionPM->SetRowTag(PostOptionPM->ListCount() - 1, kTagAddPic);
  PostOptionPM->AddRow(kRemoveTwitPic());
  PostOptionPM->SetRowTag(PostOptionPM->ListCount() - 1, kTagRemovePic);
}

void TweetWin::PostOptionPM_Change() {
  const int row = PostOptionPM->ListIndex();
  if (row < 0) return;
  const std::string tag = PostOptionPM->RowTag(row);
  if (tag == kTagShortest) {
    SetShortestURL();
  } else if (tag == kTagAddPic) {
    platform::FolderItemPtr file = platform::GetOpenFolderItem("any");
    if (file && plugins::IsPictureFileMBS(file)) SetTwitPicPicFile(file, nullptr);
  } else if (tag == kTagRemovePic) {
    mPicFile = nullptr;
    mPicFilePic = nullptr;
    piccv->SetBackdrop(nullptr);
    piccv->Refresh(true);
  }
  SetTwitPicPreview();
  UpdateCount();
  PostOptionPM->SetListIndex(-1);
}

void TweetWin::SetTweetData(const std::string& text, const platform::PicturePtr& picture, const std::string& data,
                            const std::string& type) {
  message->SetText(text);
  mPicFilePic = picture;
  mData = data;
  mType = type;
  if (mPicFilePic)
    SaveImageData(mData, mPicFilePic, "SnapquilVaxil", mType);
  else
    mPicFile = nullptr;
  SetTwitPicPreview();
  UpdateCount();
}

void TweetWin::SaveImageData(const std::string& data, const platform::PicturePtr& picture, const std::string& name,
                             const std::string& type) {
  mPicFile = TweetSupport::SaveImageData(data, picture, name, type);
  if (!mPicFile) {
    // An earlier clip's file of the same name must not go out in its place: no picture then.
    platform::DebugLog("TweetWin.SaveImageData: the upload file could not be written");
    mPicFilePic = nullptr;
    platform::Beep();
  }
}

void TweetWin::SetTwitPicPicFile(const platform::FolderItemPtr& file, const platform::PicturePtr& picture) {
  if (file && plugins::IsPictureFileMBS(file)) {
    mPicFile = file;
    mPicFilePic = picture ? picture : platform::OpenPictureFile(file->NativePath());
    mData.clear();
    mType.clear();
  }
  SetTwitPicPreview();
}

void TweetWin::SetShortestURL() {
  if (message->SelLength() == 0) {
    platform::Beep();
    platform::MsgBox(kNotSelectURL());
    return;
  }
  std::string link, failure;
  int code = 0;
  bool closed = false, cancelled = false;
  {
    WebTransfer::Running run(this);
    if (!run.Started()) return;
    code = TweetSupport::ShortenURL(message->SelText(), link, &failure);
    closed = run.OwnerClosed();
    cancelled = run.Cancelled();
  }
  if (code != 0) {
    // A transfer that failed shows its code, a refused request says why; the user's own cancel
    // is told nothing.
    if (!cancelled) platform::MsgBox(failure.empty() ? "Error: " + std::to_string(code) : kNotShortened(failure));
    return;
  }
  if (link.empty() || closed) return;
  const int start = message->SelStart();
  message->SetSelText(link);
  message->SetSelStart(start);
  message->SetSelLength(CodePoints(link));
}

void TweetWin::SetTwitPicPreview() {
  if (!mPicFilePic) {
    message->SetWidth(Width() - 10);
    piccv->SetVisible(false);
    return;
  }
  message->SetWidth(250);
  piccv->SetVisible(true);
  // The transparency of a PNG or TIFF clip comes from its stored bytes. A picture that already
  // carries its mask was decoded from those same bytes, so they are decoded only for one without,
  // and a PNG whose header rules transparency out not at all. From a cooperative thread the
  // decode runs aside.
  platform::PicturePtr mask;
  if (!mPicFilePic->HasMask() && !mData.empty()) {
    if (mType == "PNGf" && plugins::PNGMayHaveTransparency(mData)) {
      auto decoded = plugins::PNGStringToPNGPictureMBS(mData, 0, false);
      if (decoded) mask = decoded->Mask;
    } else if (mType == "TIFF") {
      auto decoded = plugins::TIFFStringToTiffPictureMBS(mData);
      if (decoded) mask = decoded->Mask;
    }
  }
  piccv->SetBackdrop(PreviewPicture(mPicFilePic, mask, piccv->Width(), piccv->Height()));
}

platform::PicturePtr TweetWin::PreviewPicture(const platform::PicturePtr& picture, const platform::PicturePtr& mask,
                                              int W, int H) {
  auto out = platform::Picture::New(W, H, 24);
  auto g = out->Graphics();
  if (platform::PicturePtr pattern = SnapquilModule::dataBackgroundPatternG())
    g->DrawPicture(pattern, 0, 0, W, H, 0, 0, pattern->Width(), pattern->Height());

  // A picture larger than the canvas is shrunk to fit, keeping its proportions (nearest pixel);
  // one that fits keeps its size.
  const int w = picture->Width(), h = picture->Height();
  int w2 = w, h2 = h;
  if (w > W || h > H) {
    if (w > h) {
      w2 = W;
      h2 = static_cast<int>(static_cast<long long>(W) * h / w);
    } else {
      w2 = static_cast<int>(static_cast<long long>(H) * w / h);
      h2 = H;
    }
    w2 = std::max(1, w2);
    h2 = std::max(1, h2);
  }
  // The transparency: the one given, else the picture's own.
  platform::PicturePtr alpha = mask ? mask : picture->Mask();

  // Colours and transparency are shrunk apart (a copy of the whole picture is never made); the
  // picture's own mask is set aside while its colours are drawn and put back at once.
  auto small = platform::Picture::New(w2, h2, 32);
  {
    struct MaskAside {
      const platform::PicturePtr& pic;
      platform::PicturePtr kept;
      explicit MaskAside(const platform::PicturePtr& p) : pic(p), kept(p->Mask()) {
        if (kept) pic->SetMask(nullptr);
      }
      ~MaskAside() {
        if (kept) pic->SetMask(kept);
      }
    } aside(picture);
    small->Graphics()->DrawPicture(picture, 0, 0, w2, h2, 0, 0, w, h);
  }
  if (alpha) {
    auto smallMask = platform::Picture::New(w2, h2, 32);
    smallMask->Graphics()->DrawPicture(alpha, 0, 0, w2, h2, 0, 0, alpha->Width(), alpha->Height());
    small->SetMask(smallMask);
  }
  g->DrawPicture(small, (W - w2) / 2, (H - h2) / 2);
  return out;
}
