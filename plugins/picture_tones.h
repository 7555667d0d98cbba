#pragma once
// The plug-in pack's contrast and brightness functions: each channel goes through a 256-entry
// table built from its own amount, results rounded to the nearest value and clamped to 0-255. Each
// returns a new picture of the same size with a copy of the mask; the input is left unchanged. A
// nil picture throws NilObjectException.
#include <functional>

#include "platform/picture.h"

namespace plugins {

using platform::PicturePtr;

// Asked between rows by the loops that take it: true gives the work up, and the call returns
// nullptr. An empty one never stops.
using StopMBS = std::function<bool()>;

// v -> (v - 128) * (1 + amount) + 128, with 1 + amount taken as 0 when it is below 0 (amount -1
// and less gives flat grey 128).
PicturePtr ChangeContrastMBS(const PicturePtr& picture, double contrastRed, double contrastGreen,
                             double contrastBlue);
// v -> v + amount.
PicturePtr ChangeBrightnessAbsoluteMBS(const PicturePtr& picture, double brightnessRed,
                                       double brightnessGreen, double brightnessBlue);
// v -> v * (1 + amount / 255).
PicturePtr ChangeBrightnessLinearMBS(const PicturePtr& picture, double brightnessRed,
                                     double brightnessGreen, double brightnessBlue);

// Each output channel (red, green, blue) taken from the source channel source[i] (0 red, 1 green,
// 2 blue); any other value gives 0 in that channel.
PicturePtr RemapChannelsMBS(const PicturePtr& picture, const int source[3],
                            const StopMBS& stop = {});

// Each pixel's hue shifted by dHue (on a 0-to-1 circle, wrapping), its saturation by
// dSaturation and its value by -dValue (both clamped to 0-1). No mask.
PicturePtr ModulateMBS(const PicturePtr& picture, double dValue, double dSaturation, double dHue,
                       const StopMBS& stop = {});

// The pixel loops above work a large picture in bands on workers while the caller waits (a
// cooperative thread giving way meanwhile, see platform/thread.h); a small one in place, giving
// way between rows.

// The tables themselves, for callers that map pixels of their own.
struct ToneTableMBS {
  unsigned char value[256];
};
ToneTableMBS ContrastTableMBS(double amount);
// The table that maps through first, then second.
ToneTableMBS ChainedTablesMBS(const ToneTableMBS& first, const ToneTableMBS& second);
// The picture with each channel mapped through its table (the mask copied when asked).
PicturePtr ApplyToneTablesMBS(const PicturePtr& picture, const ToneTableMBS& red,
                              const ToneTableMBS& green, const ToneTableMBS& blue,
                              bool keepMask = true, const StopMBS& stop = {});
ToneTableMBS BrightnessAbsoluteTableMBS(double amount);
ToneTableMBS BrightnessLinearTableMBS(double amount);

}  // namespace plugins
