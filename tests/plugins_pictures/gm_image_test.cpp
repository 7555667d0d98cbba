/*
 * Puts pictures of repeatable noise into a GMImageMBS, takes them out again and compares the
 * pixels with the source or with what the gm tool makes of the same file. ImageOf builds the image
 * and Despeckled adds the filter and the copy out; the filter test takes that path both directly
 * and from a platform thread. The last test checks which bad arguments throw and which give a null
 * picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "platform/thread.h"
#include "plugins/gm_image.h"
#include "plugins/picture_plugins.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;

namespace {

class GMImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so without gm each of these tests
    // fails here.
    ASSERT_TRUE(HaveTool("gm"));
    dir = testsupport::ScratchDir("plugins-gm-image");
  }
  std::string dir;
};

// A white true-colour image of the picture's size holding the picture.
std::unique_ptr<plugins::GMImageMBS> ImageOf(const PicturePtr& pic, int type) {
  plugins::GMGeometryMBS geometry(pic->Width(), pic->Height(), 0, 0, false, false);
  plugins::GMColorRGBMBS white("White");
  auto image = std::make_unique<plugins::GMImageMBS>(geometry, white);
  image->modifyImage();
  // Callers choose the type to suit the picture: the matte type for a masked one, plain true
  // colour for an opaque one.
  image->type(type);
  image->SetPicture(plugins::CloneMBS(pic), 0, 0);
  return image;
}

PicturePtr Despeckled(const PicturePtr& pic) {
  auto image = ImageOf(pic, plugins::kGMTrueColorType);
  image->despeckle();
  // The size is read after the filter, so a filter that changed it would show in the caller's size
  // checks.
  auto size = image->size();
  return image->CopyPicture(0, 0, size.width(), size.height());
}

TEST_F(GMImage, PicturesGoInAndOutPixelIdentical) {
  const PicturePtr opaque = Noise(31, 17, 20);
  // The image is a temporary that dies with this statement, so the picture copied out must not
  // depend on it.
  PicturePtr back = ImageOf(opaque, plugins::kGMTrueColorType)->CopyPicture(0, 0, 31, 17);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->SamePixels(*opaque));
  EXPECT_FALSE(back->HasMask());

  const PicturePtr masked = Noise(31, 17, 21, true);
  auto image = ImageOf(masked, plugins::kGMTrueColorMatteType);
  back = image->CopyPicture(0, 0, 31, 17);
  ASSERT_TRUE(back && back->HasMask());
  EXPECT_TRUE(back->SamePixels(*masked));

  // Placed at an offset and clipped; read beyond the image gives white.
  image->erase();
  // The image is 31 x 17, so its last pixel is (30, 16) and only the source's pixel (0, 0) lands
  // inside.
  image->SetPicture(opaque, 30, 16);
  // The copy covers columns 29 to 31 and rows 15 to 17. Its (0, 0) is an erased pixel, its (1, 1)
  // is the one pixel just placed, and its (2, 2) lies outside the image.
  PicturePtr corner = image->CopyPicture(29, 15, 3, 3);
  auto s = corner->RGBSurface();
  EXPECT_EQ(s->Pixel(0, 0), platform::RGB(255, 255, 255));
  EXPECT_EQ(s->Pixel(1, 1), opaque->RGBSurface()->Pixel(0, 0));
  EXPECT_EQ(s->Pixel(2, 2), platform::RGB(255, 255, 255));
  EXPECT_EQ(image->size().width(), 31);
  EXPECT_EQ(image->size().height(), 17);
}

TEST_F(GMImage, DespeckleEqualsTheLibrarysCommand) {
  const PicturePtr src = Noise(40, 30, 22);
  WritePng(src, dir + "/in.png");
  ASSERT_EQ(Shell("gm convert '" + dir + "/in.png' -despeckle '" + dir + "/ref.png'"), 0);
  auto compare = [&](const PicturePtr& pic) {
    WritePng(pic, dir + "/ours.png");
    return testsupport::ShellOutput("gm compare -metric MAE '" + dir + "/ours.png' '" + dir +
                                    "/ref.png' | grep Total");
  };
  PicturePtr ours = Despeckled(src);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->Width(), 40);
  EXPECT_EQ(ours->Height(), 30);
  // Shows that the filter really changes this noise, so the match with gm below means something.
  EXPECT_FALSE(ours->SamePixels(*src));
  EXPECT_NE(compare(ours).find("Total: 0.0000000000"), std::string::npos) << compare(ours);

  // The same from a cooperative thread, where the filter runs on a worker.
  struct Worker : platform::Thread {
    // The test sets in before Start and reads out only once the thread is no longer running, so
    // the two sides do not touch them at the same time.
    PicturePtr in, out;
    void Run() override { out = Despeckled(in); }
  };
  auto worker = std::make_shared<Worker>();
  worker->in = src;
  worker->Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return worker->State() == platform::Thread::kNotRunning; }));
  ASSERT_TRUE(worker->out);
  EXPECT_TRUE(worker->out->SamePixels(*ours));
}

TEST_F(GMImage, FailuresAreOurOwn) {
  EXPECT_THROW(plugins::GMColorRGBMBS("no such colour"), plugins::GMExceptionMBS);
  plugins::GMColorRGBMBS white("White");
  EXPECT_DOUBLE_EQ(white.red(), 1.0);
  EXPECT_THROW(plugins::GMImageMBS(plugins::GMGeometryMBS(0, 5), white), platform::OutOfBoundsException);
  // 60000 x 60000 is 3,600,000,000 pixels, more than a signed 32-bit integer can hold.
  EXPECT_THROW(plugins::GMImageMBS(plugins::GMGeometryMBS(60000, 60000), white),
               platform::OutOfBoundsException);
  plugins::GMImageMBS image(plugins::GMGeometryMBS(4, 4), white);
  EXPECT_THROW(image.SetPicture(nullptr, 0, 0), platform::NilObjectException);
  // Unlike the constructor, CopyPicture answers an empty or oversized area with null instead of an
  // exception.
  EXPECT_EQ(image.CopyPicture(0, 0, 0, 4), nullptr);
  EXPECT_EQ(image.CopyPicture(0, 0, 60000, 60000), nullptr);
}

}  // namespace
