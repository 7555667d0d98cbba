#pragma once
// Makes the image transform's scale, trim, mosaic and blue-tint entries open their dialogs.
namespace GeometryDialogs {
void Install();
}
