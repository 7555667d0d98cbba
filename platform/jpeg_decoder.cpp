#include "platform/jpeg_decoder.h"

#include <QImage>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"

namespace platform {

namespace {

// What one scan costs, in blocks visited: a refining AC scan looks at every coefficient of its
// band in every block, coded or not.
double ScanWeight(bool progressive, int ss, int se, int ah) {
  if (!progressive || ss == 0 || ah == 0) return 1;
  return 1 + (se - ss + 1) / 8.0;
}

struct FrameComponent {
  int id, h, v;
};

std::int64_t DivUp(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

}  // namespace

JpegScanWork MeasureJpegScans(std::string_view b, int stopAt) {
  JpegScanWork work;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const std::size_t n = b.size();
  if (n < 2 || at(0) != 0xFF || at(1) != 0xD8) return work;
  bool progressive = false;
  std::int64_t width = 0, height = 0;
  int maxH = 1, maxV = 1;
  std::vector<FrameComponent> frame;
  std::int64_t frameBlocks = 0;
  double blocksVisited = 0;
  const auto componentBlocks = [&](const FrameComponent& c) {
    return DivUp(DivUp(width * c.h, maxH), 8) * DivUp(DivUp(height * c.v, maxV), 8);
  };
  const auto nextFF = [&](std::size_t from) {
    if (from >= n) return n;
    const void* hit = std::memchr(b.data() + from, 0xFF, n - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - b.data()) : n;
  };
  std::size_t pos = 2;
  while (pos < n && work.scans < stopAt) {
    // The next marker: stray bytes and fill bytes before it are passed over, as the decoder does.
    pos = nextFF(pos);
    while (pos < n && at(pos) == 0xFF) ++pos;
    if (pos >= n) break;
    const unsigned char marker = at(pos++);
    if (marker == 0xD9) break;  // end of image
    // No length: restarts, a start of image, and the codes the decoder drops or scans past as it
    // looks for the next marker (it never reads a length after them).
    if (marker < 0xC0 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (pos + 2 > n) break;
    // A length word below 2 (no room for itself) is read as 2: the decoder skips nothing more.
    const std::size_t length = std::max<std::size_t>(std::size_t(at(pos)) << 8 | at(pos + 1), 2);
    const std::size_t segment = pos + 2, end = std::min(n, pos + length);
    pos += length;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && frame.empty() && end >= segment + 6) {
      height = std::int64_t(at(segment + 1)) << 8 | at(segment + 2);
      width = std::int64_t(at(segment + 3)) << 8 | at(segment + 4);
      const int count = at(segment + 5);
      if (end < segment + 6 + std::size_t(count) * 3) continue;
      progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      for (int i = 0; i < count; ++i) {
        const std::size_t c = segment + 6 + std::size_t(i) * 3;
        frame.push_back({at(c), std::max(1, at(c + 1) >> 4), std::max(1, at(c + 1) & 15)});
        maxH = std::max(maxH, frame.back().h);
        maxV = std::max(maxV, frame.back().v);
      }
      for (const auto& c : frame) frameBlocks += componentBlocks(c);
      continue;
    }
    if (marker != 0xDA) continue;
    ++work.scans;
    // What the scan covers: one component's blocks, or the MCUs of several interleaved.
    if (frameBlocks > 0 && end > segment) {
      const int count = at(segment);
      if (end >= segment + 1 + std::size_t(count) * 2 + 3) {
        const std::size_t params = segment + 1 + std::size_t(count) * 2;
        std::int64_t blocks = 0;
        if (count == 1) {
          for (const auto& c : frame)
            if (c.id == at(segment + 1)) blocks = componentBlocks(c);
        } else {
          std::int64_t perMcu = 0;
          for (int i = 0; i < count; ++i)
            for (const auto& c : frame)
              if (c.id == at(segment + 1 + std::size_t(i) * 2)) perMcu += c.h * c.v;
          blocks = DivUp(width, maxH * 8) * DivUp(height, maxV * 8) * perMcu;
        }
        blocksVisited += double(blocks) * ScanWeight(progressive, at(params), at(params + 1), at(params + 2) >> 4);
        work.passes = blocksVisited / double(frameBlocks);
      }
    }
    // The scan's coded data runs to the next marker that is neither a stuffed 0xFF nor a restart.
    while (pos < n) {
      pos = nextFF(pos);
      if (pos >= n) break;
      std::size_t next = pos + 1;
      while (next < n && at(next) == 0xFF) ++next;
      if (next < n && (at(next) == 0x00 || (at(next) >= 0xD0 && at(next) <= 0xD7))) {
        pos = next + 1;
        continue;
      }
      break;
    }
  }
  return work;
}

std::string JpegWorkRefusal(const JpegScanWork& work) {
  if (work.scans > kMaxJpegScans) return "more than " + std::to_string(kMaxJpegScans) + " scans";
  if (work.passes > kMaxJpegScanPasses)
    return "scans costing more than " + std::to_string(int(kMaxJpegScanPasses)) + " passes over the picture";
  return {};
}

struct JpegDecoder::State {
  std::string_view bytes;
  bool allowDamaged = true;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  bool created = false, headerRead = false, decoded = false, refused = false;
  std::string error;
  // The scans the decoder has started, and their cost so far in blocks visited.
  int lastScan = 0;
  JpegScanWork work;
  double blocksVisited = 0, frameBlocks = 1;
  std::vector<unsigned char> row;  // one row of four-channel samples
};

namespace {

JpegDecoder::State& StateOf(j_common_ptr c) { return *static_cast<JpegDecoder::State*>(c->client_data); }

[[noreturn]] void Fail(JpegDecoder::State& s, std::string why) {
  s.error = std::move(why);
  std::longjmp(s.jump, 1);
}

[[noreturn]] void OnError(j_common_ptr c) {
  char text[JMSG_LENGTH_MAX] = {};
  (*c->err->format_message)(c, text);
  Fail(StateOf(c), text);
}

void OnMessage(j_common_ptr c, int level) {
  if (level >= 0) return;  // trace messages
  JpegDecoder::State& s = StateOf(c);
  if (s.allowDamaged) return;
  char text[JMSG_LENGTH_MAX] = {};
  (*c->err->format_message)(c, text);
  Fail(s, text);
}

// Called before every row of blocks the decoder reads: each scan is counted, and its cost added,
// as it starts, so the decode ends before the first scan past either limit.
void OnProgress(j_common_ptr c) {
  auto* info = reinterpret_cast<j_decompress_ptr>(c);
  JpegDecoder::State& s = StateOf(c);
  if (info->input_scan_number == s.lastScan) return;
  s.lastScan = info->input_scan_number;
  s.work.scans = info->input_scan_number;
  const double blocks = double(info->MCUs_per_row) * info->MCU_rows_in_scan * info->blocks_in_MCU;
  s.blocksVisited += blocks * ScanWeight(info->progressive_mode, info->Ss, info->Se, info->Ah);
  s.work.passes = s.blocksVisited / s.frameBlocks;
  std::string refusal = JpegWorkRefusal(s.work);
  if (!refusal.empty()) {
    s.refused = true;
    Fail(s, std::move(refusal));
  }
}

}  // namespace

JpegDecoder::JpegDecoder(std::string_view bytes, bool allowDamaged) : mState(std::make_unique<State>()) {
  mState->bytes = bytes;
  mState->allowDamaged = allowDamaged;
}

JpegDecoder::~JpegDecoder() {
  if (mState->created) jpeg_destroy_decompress(&mState->info);
}

bool JpegDecoder::ReadHeader() {
  State& s = *mState;
  if (s.created || s.refused) return s.headerRead;
  if (s.bytes.size() < 2) {
    s.error = "no data";
    return false;
  }
  s.info.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = OnError;
  s.errors.emit_message = OnMessage;
  s.info.client_data = &s;
  if (setjmp(s.jump)) return false;
  jpeg_create_decompress(&s.info);
  s.created = true;
  s.progress.progress_monitor = OnProgress;
  s.info.progress = &s.progress;
  jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(s.bytes.data()),
               static_cast<unsigned long>(s.bytes.size()));
  if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK) Fail(s, "no picture in the data");
  double blocks = 0;
  for (int i = 0; i < s.info.num_components; ++i)
    blocks += double(s.info.comp_info[i].width_in_blocks) * s.info.comp_info[i].height_in_blocks;
  s.frameBlocks = std::max(1.0, blocks);
  s.headerRead = true;
  return true;
}

int JpegDecoder::Width() const { return mState->headerRead ? int(mState->info.image_width) : 0; }
int JpegDecoder::Height() const { return mState->headerRead ? int(mState->info.image_height) : 0; }

JpegColours JpegDecoder::Colours() const {
  switch (mState->info.jpeg_color_space) {
    case JCS_GRAYSCALE: return JpegColours::Grey;
    case JCS_YCbCr: return JpegColours::YCbCr;
    case JCS_RGB: return JpegColours::RGB;
    case JCS_CMYK: return JpegColours::CMYK;
    case JCS_YCCK: return JpegColours::YCCK;
    default: return JpegColours::Other;
  }
}

bool JpegDecoder::Decode(unsigned char* out, std::size_t pitch, bool grey) {
  State& s = *mState;
  if (!s.headerRead || s.decoded) {
    if (s.error.empty()) s.error = "no header";
    return false;
  }
  s.decoded = true;
  const JpegColours colours = Colours();
  const bool fourChannels = colours == JpegColours::CMYK || colours == JpegColours::YCCK;
  if (colours == JpegColours::Other || (grey && colours != JpegColours::Grey && colours != JpegColours::YCbCr)) {
    s.error = "colours held in a way this decoder does not convert";
    return false;
  }
  if (setjmp(s.jump)) return false;
  s.info.out_color_space = grey ? JCS_GRAYSCALE : fourChannels ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&s.info);  // a file of many scans reads them all here
  const std::size_t width = s.info.output_width;
  if (fourChannels) s.row.resize(width * 4);
  while (s.info.output_scanline < s.info.output_height) {
    unsigned char* target = out + std::size_t(s.info.output_scanline) * pitch;
    JSAMPROW rows[1] = {fourChannels ? s.row.data() : target};
    if (jpeg_read_scanlines(&s.info, rows, 1) != 1) Fail(s, "the decoder gave no row");
    if (!fourChannels) continue;
    // Four-channel files keep their inks inverted, as image editors write them: each colour is the
    // ink value scaled by the black one.
    const unsigned char* in = s.row.data();
    for (std::size_t x = 0; x < width; ++x, in += 4, target += 4) {
      const unsigned k = in[3];
      target[0] = static_cast<unsigned char>(k * in[2] / 255);
      target[1] = static_cast<unsigned char>(k * in[1] / 255);
      target[2] = static_cast<unsigned char>(k * in[0] / 255);
      target[3] = 0xFF;
    }
  }
  return true;
}

const std::string& JpegDecoder::Error() const { return mState->error; }
bool JpegDecoder::Refused() const { return mState->refused; }

bool JpegDecoder::ReadHeaderIfCheap() {
  State& s = *mState;
  if (!s.created) {
    std::string refusal = JpegWorkRefusal(MeasureJpegScans(s.bytes, kMaxJpegScans + 1));
    if (!refusal.empty()) {
      s.refused = true;
      s.error = std::move(refusal);
      return false;
    }
  }
  return ReadHeader();
}

PicturePtr DecodeJpeg(std::string_view bytes, bool allowDamaged, std::string* error) {
  JpegDecoder decoder(bytes, allowDamaged);
  const auto fail = [&](const std::string& why) -> PicturePtr {
    if (error) *error = why;
    return nullptr;
  };
  if (!decoder.ReadHeaderIfCheap()) return fail(decoder.Error());
  const std::int64_t w = decoder.Width(), h = decoder.Height();
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPictureArea ||
      w * h > PictureDecodeLimit())
    return fail("picture too large");
  // Every row is written by the decoder: the picture's memory is not filled first.
  QImage image(int(w), int(h), QImage::Format_RGB32);  // B, G, R, 0xFF in memory
  if (image.isNull()) return fail("no memory for the picture");
  if (!decoder.Decode(image.bits(), std::size_t(image.bytesPerLine()))) return fail(decoder.Error());
  auto picture = Picture::New(1, 1, 32);
  picture->data().image = std::move(image);
  return picture;
}

}  // namespace platform
