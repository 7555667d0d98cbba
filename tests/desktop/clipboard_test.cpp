#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "plugins/clipboard_mbs.h"

// In-process behaviour (offscreen); the desktop side is covered under Xvfb in tests/x11.

TEST(Clipboard, WritesReachTheDesktopTogetherOnClose) {
  plugins::ClipboardMBS marker;
  EXPECT_NE(marker.Handle(), 0);  // a watcher that saved 0 sees the start content once

  int32_t before = marker.Handle();
  {
    platform::Clipboard c;
    c.SetText("Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac");
    c.AddRawData("Copy", "MyCp");
    platform::Clipboard other;
    EXPECT_NE(other.Text(), "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac");  // nothing published yet
    EXPECT_EQ(marker.Handle(), before);
    c.Close();
  }
  EXPECT_NE(marker.Handle(), before);
  platform::Clipboard r;
  EXPECT_TRUE(r.TextAvailable());
  EXPECT_EQ(r.Text(), "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_TRUE(r.RawDataAvailable("MyCp"));
  EXPECT_EQ(r.RawData("MyCp"), "Copy");
  EXPECT_FALSE(r.RawDataAvailable("Othr"));
}

TEST(Clipboard, EveryReplacementMovesTheMarker) {
  plugins::ClipboardMBS marker;
  // The same text twice still counts as two changes.
  for (int i = 0; i < 3; ++i) {
    int32_t before = marker.Handle();
    platform::Clipboard c;
    c.SetText("same");
    c.Close();
    EXPECT_NE(marker.Handle(), before);
  }
  // A new write replaces every flavour of the old content.
  {
    platform::Clipboard c;
    c.SetText("with flavour");
    c.AddRawData("Cut", "MyCp");
  }
  {
    platform::Clipboard c;
    c.SetText("plain");
  }
  platform::Clipboard r;
  EXPECT_EQ(r.Text(), "plain");
  EXPECT_FALSE(r.RawDataAvailable("MyCp"));
}

TEST(Clipboard, PictureRoundTrip) {
  auto pic = platform::Picture::New(7, 5);
  pic->RGBSurface()->SetPixel(3, 2, platform::RGB(200, 10, 30));
  {
    platform::Clipboard c;
    c.SetPicture(pic);
  }
  platform::Clipboard r;
  EXPECT_FALSE(r.TextAvailable());
  ASSERT_TRUE(r.PictureAvailable());
  auto back = r.Picture();
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->SamePixels(*pic));
  EXPECT_THROW(r.SetPicture(nullptr), platform::NilObjectException);
}
