#pragma once
// The compose window: the message, the characters left, the preview of the picture that goes
// with it, the options popup (shorten the selected link, attach a picture file, remove the
// picture) and the account chooser. Post sends through the microblog client; without complete
// credentials it starts a sign-in first and posts once the chooser reports it finished. The window
// closes only after a successful post; otherwise it beeps, says what failed and keeps its text and
// picture. While a web request of the window runs, Post reads Cancel and ends it, as does closing.
//
// At most one exists (TweetWin::Get); the clip commands fill it with SetTweetData.
#include <string>

#include "platform/controls.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/window.h"
#include "web/account_chooser.h"

class TweetWin;

// The compose window's own account chooser.
class TweetWin_twcc : public TwitterAccountCC {
 public:
  int Index = -1;
  TweetWin* ownerWindow = nullptr;
};

class TweetWin : public platform::Window {
 public:
  TweetWin();
  ~TweetWin() override;

  // The accessor: the open window, or a new one, shown at once.
  static TweetWin& Get();
  // The open window, or nullptr.
  static TweetWin* Existing();

  platform::PicturePtr mPicFilePic;  // the attached picture as previewed; nullptr: none
  std::string mData;                 // the clip's stored picture bytes
  std::string mType;                 // the clip's picture type code
  platform::FolderItemPtr mPicFile;  // the file uploaded with the message; nullptr: none
  bool mDoPost = false;              // a post waits for the sign-in to finish

  platform::Label* MsgST = nullptr;
  platform::TextArea* message = nullptr;
  platform::Canvas* piccv = nullptr;
  platform::PushButton* post = nullptr;
  platform::Label* count = nullptr;
  platform::PopupMenu* PostOptionPM = nullptr;
  TweetWin_twcc* twcc = nullptr;

  void message_TextChange();
  void post_Action();
  void PostOptionPM_Change();
  void PostOptionPM_Open();
  void twcc_FinishOAuth();

  // Fills the window for one clip: its text (a picture clip's title), its picture (nullptr for a
  // text clip), the picture's stored bytes and its type code.
  void SetTweetData(const std::string& text, const platform::PicturePtr& picture, const std::string& data,
                    const std::string& type);
  // Replaces the selected text by its short link, which stays selected.
  void SetShortestURL();
  // Attaches a chosen picture file (picture: nullptr, opened from the file).
  void SetTwitPicPicFile(const platform::FolderItemPtr& file, const platform::PicturePtr& picture);
  // Lays out the text box and draws the preview.
  void SetTwitPicPreview();
  // Writes the temporary upload file of the clip's picture and attaches it; nothing is attached
  // when it cannot be written.
  void SaveImageData(const std::string& data, const platform::PicturePtr& picture, const std::string& name,
                     const std::string& type);
  void StartTweet();

  // The counter's text and colour from the message and the attached picture.
  void UpdateCount();

  // Option rows' tags.
  static constexpr const char* kTagShortest = "shortest";
  static constexpr const char* kTagAddPic = "addpic";
  static constexpr const char* kTagRemovePic = "removepic";

  static std::string kShortestURL();
  static std::string kAddTwitPic();
  static std::string kRemoveTwitPic();
  static std::string kNotSelectURL();
  static std::string kNotShortened(const std::string& why);

  // The preview drawn for a picture (with its mask, when it has one) in a canvas of w x h.
  static platform::PicturePtr PreviewPicture(const platform::PicturePtr& picture, const platform::PicturePtr& mask,
                                             int w, int h);

 protected:
  void CloseEvent() override;
};
