#pragma once
// Picture bytes for the benchmarks: a PNG of one colour (tiny as a file, large once decoded) and
// photo-like JPEGs (smooth shapes and fine noise), each the same on every run.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <string>

namespace benchpictures {

inline uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline std::string BigEndian(uint64_t v, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  return out;
}

// A side x side PNG of the one colour (three bytes: red, green, blue).
inline std::string OneColourPng(int side, const char* rgb = "\x1e\x64\xc8") {
  auto chunk = [](const std::string& type, const std::string& data) {
    return BigEndian(data.size(), 4) + type + data + BigEndian(Crc32(type + data), 4);
  };
  std::string row(1 + 3 * static_cast<std::size_t>(side), '\0');
  for (int x = 0; x < side; ++x) row.replace(1 + 3 * static_cast<std::size_t>(x), 3, rgb, 3);
  QByteArray raw;
  raw.reserve(static_cast<qsizetype>(row.size()) * side);
  for (int y = 0; y < side; ++y) raw.append(row.data(), static_cast<qsizetype>(row.size()));
  QByteArray z = qCompress(raw, 9).mid(4);  // the zlib stream without Qt's length prefix
  std::string header = BigEndian(side, 4) + BigEndian(side, 4) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
         chunk("IDAT", std::string(z.constData(), static_cast<std::size_t>(z.size()))) + chunk("IEND", "");
}

// A photo-like JPEG of width x height at quality 90, different for every index.
inline std::string Photo(int index, int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  uint32_t seed = 2654435761u * static_cast<uint32_t>(index + 1);
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      const int n = static_cast<int>(seed & 31) - 16;
      const int r = ((x / 7 + index * 37) & 255) + n, g = ((y / 5 + x / 11) & 255) + n,
                b = (((x + y) / 9 + index * 11) & 255) + n;
      row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.write(img);
  return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

}  // namespace benchpictures
