#include "plugins/jpeg_transformation.h"

namespace plugins {

bool JPEGTransformationMBS::Run() {
  OutputData.clear();
  Refused = false;
  ErrorMessage = "not available";
  return false;
}

}  // namespace plugins
