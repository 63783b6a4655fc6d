#pragma once
// Settings blobs: commands keep dialog settings that have no field in the header block as raw
// records in the drawing, each a hidden string attribute of the drawing's own chain named "ID@"
// and the blob's number in decimal.
//
// The attribute's 81-byte string image frames the record: byte 0 the payload length n (1..79),
// byte 1 the version, bytes 2 .. n + 1 the payload, the caller's record copied byte for byte. Its
// string length byte is therefore n although n + 1 positions are in use: the image is read and
// written here as it is stored, never through the string value of the attribute.
//
// A blob counts only when its stored length is exactly the length of the caller's record: a
// stored length of 0, above 79, or other than expected (a damaged file, or a record that grew)
// reads as missing, so the caller takes its defaults and nothing is copied past its record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

inline constexpr int kIdBlobMaxLength = 79;
inline constexpr int kIdBlobImageSize = 81;
// Internal store error of a blob length outside 1..79.
inline constexpr std::int16_t kBlobErrorLength = 76;

// ---- Single blobs ------------------------------------------------------------------------------

// The blob's version when a blob of that number has a stored length equal to payload.size(): the
// payload filled, true. Otherwise false and the payload untouched.
bool ReadIdBlob(int number, std::uint8_t& version, std::span<std::uint8_t> payload);
// The same, true only for the expected version.
bool ReadIdBlobVersion(int number, std::uint8_t version, std::span<std::uint8_t> payload);
// A length outside 1..79 reports store error 76 and writes nothing. Updates the blob in place or
// appends a hidden string attribute to the drawing's chain; whether that succeeded.
bool WriteIdBlob(int number, std::uint8_t version, std::span<const std::uint8_t> payload);

// ---- The blobs in use --------------------------------------------------------------------------
// The payload of each is its user's record; only framing, lengths, versions and the defaults
// below belong here. A group reader succeeds only when every member is there with its version,
// and fills its outputs only then.

template <std::size_t N>
using TIdBlob = std::array<std::uint8_t, N>;

// Wall dimensioning and identify-and-change: 1, 2, 3 (72, 68, 44 bytes) and 20 (20), version 1.
bool ReadIdBlobs1to3(TIdBlob<72>& blob1, TIdBlob<68>& blob2, TIdBlob<44>& blob3);
bool WriteIdBlobs1to3(const TIdBlob<72>& blob1, const TIdBlob<68>& blob2, const TIdBlob<44>& blob3);
bool ReadIdBlob20(TIdBlob<20>& blob);
bool WriteIdBlob20(const TIdBlob<20>& blob);

// Default lists and text search: 4, 5, 6, 8 (42, 78, 78, 35 bytes), version 1.
struct TIdBlobs4to8 {
  TIdBlob<42> blob4{};
  TIdBlob<78> blob5{};
  TIdBlob<78> blob6{};
  TIdBlob<35> blob8{};
};
bool ReadIdBlobs4to8(TIdBlobs4to8& blobs);
bool WriteIdBlobs4to8(const TIdBlobs4to8& blobs);
// Zeros, except in blob 4: i16 16 at 4, 255 at 6, 1 at 16 and 2 at 30, and the line-type factor of
// the current entity style as the Singles at 20 and 24.
void DefaultIdBlobs4to8(TIdBlobs4to8& blobs);

// Wall commands and identify-and-change: 7 (74 bytes), version 1.
bool ReadIdBlob7(TIdBlob<74>& blob);
bool WriteIdBlob7(const TIdBlob<74>& blob);

// Rooms and areas, identify-and-change, computed text fields: 9, 10, 11, 18 (76, 74, 74, 72
// bytes), version 2.
struct TIdBlobs9to18 {
  TIdBlob<76> blob9{};
  TIdBlob<74> blob10{};
  TIdBlob<74> blob11{};
  TIdBlob<72> blob18{};
};
bool ReadIdBlobs9to18(TIdBlobs9to18& blobs);
bool WriteIdBlobs9to18(const TIdBlobs9to18& blobs);
// From the drawing settings (text height 272, slant 278, aspect 282, font 808) and messages 5959
// and 5960, as laid down for the group.
void DefaultIdBlobs9to18(TIdBlobs9to18& blobs);

// 12: one i16 (2D commands with named selection sets); 13 ceilings (12 bytes); 14 columns (26);
// 15 and 16 2D generation (62, 40; read together); 17 quantity-link settings (6). Version 1.
bool ReadIdBlob12(std::int16_t& value);
bool WriteIdBlob12(std::int16_t value);
bool ReadIdBlob13(TIdBlob<12>& blob);
bool WriteIdBlob13(const TIdBlob<12>& blob);
bool ReadIdBlob14(TIdBlob<26>& blob);
bool WriteIdBlob14(const TIdBlob<26>& blob);
bool ReadIdBlobs15and16(TIdBlob<62>& blob15, TIdBlob<40>& blob16);
bool WriteIdBlobs15and16(const TIdBlob<62>& blob15, const TIdBlob<40>& blob16);
bool ReadIdBlob17(TIdBlob<6>& blob);
bool WriteIdBlob17(const TIdBlob<6>& blob);

// Text settings by text kind (its low 7 bits): kinds 1..6 use the pairs 23/24 .. 33/34, any
// other kind 21/22; 47 and 66 bytes, version 1, valid only together.
int TextSettingsBlobNumber(int kind);  // the first of the pair
bool ReadTextSettingsBlobs(int kind, TIdBlob<47>& first, TIdBlob<66>& second);
bool WriteTextSettingsBlobs(int kind, const TIdBlob<47>& first, const TIdBlob<66>& second);

// 41 (8 bytes, version 1): the construction commands' remembered values, read and written by their
// own record (commands2d/geometry/geometry_settings.h) through ReadIdBlobVersion and WriteIdBlob.

// 51 (30 bytes, version 1): the 2D windows' and doors' switches, frame, sill, glass and door values,
// read and written by their own record (walls/lines2d/opening_2d_settings.h) through
// ReadIdBlobVersion and WriteIdBlob.

// Reference-drawing display defaults: 35 (10 bytes), version 1. Without it (or of another
// version) the payload is a 32-bit 0, the Single 1.0 and two zero bytes; true when it was there.
bool ReadIdBlob35(TIdBlob<10>& blob);
bool WriteIdBlob35(const TIdBlob<10>& blob);

// 40: the corner commands' fillet radius, trim switch and chamfer distances (13 bytes, version 1),
// read and written by commands2d/corners/corner_settings through ReadIdBlobVersion and WriteIdBlob.

}  // namespace kv
