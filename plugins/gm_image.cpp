#include "plugins/gm_image.h"

namespace plugins {

GMGeometryMBS::GMGeometryMBS(int width, int height, int xOff, int yOff, bool xNegative,
                             bool yNegative)
    : mWidth(width), mHeight(height), mXOff(xOff), mYOff(yOff), mXNegative(xNegative),
      mYNegative(yNegative) {}

GMColorRGBMBS::GMColorRGBMBS(const std::string&) { throw GMExceptionMBS("GMColorRGBMBS: not available"); }
GMColorRGBMBS::GMColorRGBMBS(double red, double green, double blue)
    : mRed(red), mGreen(green), mBlue(blue) {}

GMImageMBS::GMImageMBS(const GMGeometryMBS&, const GMColorRGBMBS&) {
  throw GMExceptionMBS("GMImageMBS: not available");
}
GMImageMBS::~GMImageMBS() = default;
void GMImageMBS::modifyImage() {}
void GMImageMBS::type(int) {}
int GMImageMBS::type() const { return 0; }
void GMImageMBS::erase() {}
void GMImageMBS::SetPicture(const PicturePtr&, int, int) {}
GMGeometryMBS GMImageMBS::size() const { return GMGeometryMBS(0, 0); }
PicturePtr GMImageMBS::CopyPicture(int, int, int, int) const { return nullptr; }
void GMImageMBS::despeckle() {}
void GMImageMBS::Apply(const char*, std::function<void(Magick::Image&)>) {}
void InitializeGMMBS() {}

}  // namespace plugins
