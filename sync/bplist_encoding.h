#pragma once
// The hand-written binary property-list objects of the sync messages: the encoders for texts,
// picture bytes and dates, and the fixed-width integer helpers of the frame.
#include <cstdint>
#include <string>
#include <string_view>

namespace SnapquilModule {

// The count integer after the markers 5F, 6F, 4F and AF: 10 nn, 11 nnnn or 12 nnnnnnnn.
std::string BplistCountInteger(uint32_t n);
// Marker and count of an object of the given kind (0x50 ASCII, 0x60 UTF-16, 0x40 data, 0xA0
// array): the count inside the marker below 15, else the marker's F form and the count integer.
std::string BplistMarker(uint8_t kind, uint32_t n);

// Appends one string object for the UTF-8 text: ASCII when every byte is below 128, else UTF-16BE.
std::string CreateSnapquilStringData(std::string body, std::string_view text);
// Appends one data object holding the bytes unchanged.
std::string CreateSnapquilPictureData(std::string body, std::string_view bytes);
// The 8 bytes of a date (without its marker 33): local wall-clock seconds since 2001-01-01 as a
// big-endian double. Empty text: now. "YYYY-MM-DD": that day at the current time of day.
std::string SQLDateToBplistDate(std::string_view sqlDate);

std::string BigEndianU08Str(uint32_t value);
std::string BigEndianU16Str(uint32_t value);
std::string BigEndianU24Str(uint32_t value);
std::string BigEndianU32Str(uint32_t value);
// Width 1 to 4 gives the matching form above; any other width gives an empty byte string.
std::string BigEndianUIntStr(uint32_t value, int width);
// The first four bytes, least / most significant first. Shorter input is read as if padded with
// zero bytes at its end; empty input gives 0.
uint32_t LittleEndianStrToU32(std::string_view bytes);
uint32_t BigEndianStrToU32(std::string_view bytes);

}  // namespace SnapquilModule
