#pragma once
// Picture clips made from files that ImageMagick writes, the command's way of storing a transform
// result (undo copy first), and the tools that read the results back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "platform/picture.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"

namespace imagingtest {

// Runs a shell command; a tool that is missing or fails fails the test.
inline void Sh(const std::string& cmd) {
  ASSERT_EQ(std::system(("set -e; " + cmd).c_str()), 0) << cmd;
}
// What a command prints, standard error included.
inline std::string Out(const std::string& cmd) { return testsupport::ShellOutput("(" + cmd + ") 2>&1"); }

using picturetest::ReadFile;
using picturetest::WriteFile;

// A picture clip of a file's bytes with that type code and a title.
inline std::shared_ptr<DataClass> ClipOfFile(const std::string& path, const std::string& type,
                                             const std::string& title = "holiday") {
  return std::make_shared<DataClass>(DataValue{}, ReadFile(path), "", title, "", type);
}

// What the transform command does with a result: the source kept as the undo copy, the undo
// number given on, the result in the source's place.
inline void StoreAsCommand(std::size_t index, const std::shared_ptr<DataClass>& result) {
  auto& data = SnapquilModule::gData;
  const int32_t n = DataClass::SetUndoLeaving(data.at(index));
  result->mUndoID = n;
  data[index] = result;
}

// A picture of these colours, row by row.
inline platform::PicturePtr MakePicture(int w, int h, const std::vector<platform::Color>& colours) {
  auto p = platform::Picture::New(w, h, 32);
  auto s = p->RGBSurface();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->SetPixel(x, y, colours.at(std::size_t(y * w + x)));
  return p;
}
inline platform::Color PixelAt(const platform::PicturePtr& p, int x, int y) { return p->RGBSurface()->Pixel(x, y); }

// Every test starts from the core's start values and a scratch folder of its own.
class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SnapquilModule::ResetState();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = testsupport::ScratchDir(std::string("imaging_") + info->test_suite_name() + "_" + info->name());
  }
  void TearDown() override { SnapquilModule::ResetState(); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

}  // namespace imagingtest
