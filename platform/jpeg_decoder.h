#pragma once
// Our own decoder of JPEG data, over the JPEG library, for every JPEG of outside bytes. Each scan of
// a progressive (or many-scan) file costs a pass over the blocks it covers, however few bytes the
// scan has, so the work a file asks for is bounded twice: a walk of its markers refuses it before
// anything is decoded, and the decoder itself counts the scans as it meets them and ends the
// decode at the first scan past a limit, whatever the bytes before it say.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace platform {

// The work of a JPEG's scans in passes over all blocks of the picture: a DC scan, a first AC scan
// or a sequential scan costs one pass over the blocks it covers, a refining AC scan more with the
// width of its band (it looks at every coefficient of the band in every block). The default
// script of the common encoder costs 15 to 22 (ten scans, six for grey), a baseline file one; the
// limit leaves room for scripts of more refining steps, and keeps the scans of any file it lets
// through (a pass of scans with nothing coded costs about a thirtieth of a baseline decode) within
// about twice the time of the baseline file of the same picture.
constexpr double kMaxJpegScanPasses = 48;

struct JpegScanWork {
  int scans = 0;
  double passes = 0;  // 0 when the scans come before the frame header that sizes them
};
// The scans (start-of-scan markers) of JPEG data as the decoder meets them, segment by segment,
// the coded data of each scan skipped, and what they cost; the walk stops at stopAt scans. Where
// the bytes could be read two ways it takes the one that finds more scans.
JpegScanWork MeasureJpegScans(std::string_view bytes, int stopAt);

// Why a decode was refused for its cost; empty within the limits.
std::string JpegWorkRefusal(const JpegScanWork& work);

enum class JpegColours { Grey, YCbCr, RGB, CMYK, YCCK, Other };

class JpegDecoder {
 public:
  // allowDamaged: data the library warns about (a damaged or missing tail) still gives the part
  // that decodes; otherwise the first warning ends the decode.
  JpegDecoder(std::string_view bytes, bool allowDamaged);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header. False with Error() set.
  bool ReadHeader();
  // The same after a walk of the markers (MeasureJpegScans), which refuses most costly files
  // before the library reads a byte: the fast way to a refusal. The decode itself stays guarded.
  bool ReadHeaderIfCheap();
  int Width() const;
  int Height() const;
  JpegColours Colours() const;

  // Decodes the whole picture into rows of pitch bytes: 32-bit B, G, R and 0xFF per pixel (four-
  // channel files converted), or with grey 8-bit luminance (luminance-and-colour or grey files
  // only). Once only, after ReadHeader. False with Error() set; Refused() tells a refusal for cost.
  bool Decode(unsigned char* out, std::size_t pitch, bool grey = false);

  const std::string& Error() const;
  bool Refused() const;

  struct State;  // the library's side, known to the decoder's own file only

 private:
  std::unique_ptr<State> mState;
};

// The picture of JPEG data, within the decode limit (PictureDecodeLimit); nullptr otherwise, with
// the reason in *error when given.
PicturePtr DecodeJpeg(std::string_view bytes, bool allowDamaged, std::string* error = nullptr);

}  // namespace platform
