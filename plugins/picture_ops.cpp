#include "plugins/picture_ops.h"

#include "platform/exceptions.h"

namespace plugins {

namespace {
[[noreturn]] void NotYet(const char* name) { throw platform::RuntimeException(std::string(name) + ": not available"); }
}  // namespace

PicturePtr Rotate90MBS(const PicturePtr&) { NotYet("Rotate90MBS"); }
PicturePtr Rotate180MBS(const PicturePtr&) { NotYet("Rotate180MBS"); }
PicturePtr Rotate270MBS(const PicturePtr&) { NotYet("Rotate270MBS"); }
PicturePtr HMirrorMBS(const PicturePtr&) { NotYet("HMirrorMBS"); }
PicturePtr VMirrorMBS(const PicturePtr&) { NotYet("VMirrorMBS"); }
PicturePtr GrayScaleMBS(const PicturePtr&, int) { NotYet("GrayScaleMBS"); }
PicturePtr TrimMBS(const PicturePtr&, int, int, int, int) { return nullptr; }
PicturePtr ScaleMBS(const PicturePtr&, int, int, bool, int) { return nullptr; }
bool PictureSizeAllowedMBS(std::int64_t, std::int64_t) { return false; }

double& PictureMatrix3DMBS::Matrix(int x, int y) { return mMatrix.at(std::size_t(y * 4 + x)); }
double PictureMatrix3DMBS::Matrix(int x, int y) const { return mMatrix.at(std::size_t(y * 4 + x)); }
bool PictureMatrix3DMBS::Run() { return false; }

double& PictureConvolutionMBS::HorizontalTap(int index) { return mHorizontal.at(std::size_t(index)); }
double& PictureConvolutionMBS::VerticalTap(int index) { return mVertical.at(std::size_t(index)); }
bool PictureConvolutionMBS::Run(int) { return false; }

}  // namespace plugins
