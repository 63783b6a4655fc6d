#pragma once
// The entry points of the dBase record library (libride32.so), as the macro binding and the
// library both see them: C linkage, 32-bit integers, file names zero-terminated OEM texts.
//
//   Kvxbase_Create (file, mode, definition, flag): a new table of the definition's fields. mode 0
//     refuses an existing file, any other replaces it; the definition is written back with each
//     descriptor as the table holds it (name cut to 10, length and decimals within 0..255). flag
//     is kept for the callers and has no effect. 0, or kRide32Exists, kRide32BadDefinition,
//     kRide32Failed.
//   Kvxbase_Open (file, mode): a handle (1 and up) into the library's table of open files; mode 1
//     opens read-only, any other for writing. kRide32NotFound, kRide32Failed.
//   Kvxbase_AppendRecord (handle, number, block): appends one record. The block's text holds the
//     record's values in field order, each ended by "|" (the last may stand without it); a field
//     without a value stays blank. With a value area (kinds 1 to 12) and a number from 1 to the
//     field count, that field takes the 8-byte real at the area's start instead. The new record's
//     number (1 and up), or kRide32NoHandle, kRide32BadValue, kRide32Failed.
//   Kvxbase_Close (handle, mode): 0, or kRide32NoHandle; mode is kept for the callers.
//
// TDbfTableDef (2,306 bytes): 0 field count (i16, 0 to 128), 2 128 descriptors of 18 bytes:
//   0 name (length byte and 10 characters), 11 type letter, 12 length (i16), 14 decimals (i16),
//   16 two bytes kept 0.
// TDbfRecord (852 bytes): 0 kind (i16; 1 to 12 carry a value), 2 number (i16), 4 two bytes kept 0,
//   6 text (length byte and 80 characters), 87 one byte kept 0, 88 the value area (764 bytes).
// The value block AppendRecord takes: a 256-byte string (length byte and 255 characters) and the
// address of the value area, nil when the record carries none.
#include <cstdint>

namespace kv::ride32 {

inline constexpr int kDbfTableDefSize = 2306;
inline constexpr int kDbfFieldDefCount = 128;
inline constexpr int kDbfFieldDefSize = 18;
inline constexpr int kDbfFieldDefsAt = 2;
inline constexpr int kDbfFieldNameAt = 0;
inline constexpr int kDbfFieldTypeAt = 11;
inline constexpr int kDbfFieldLengthAt = 12;
inline constexpr int kDbfFieldDecimalsAt = 14;
static_assert(kDbfFieldDefsAt + kDbfFieldDefCount * kDbfFieldDefSize == kDbfTableDefSize);

inline constexpr int kDbfRecordSize = 852;
inline constexpr int kDbfRecordKindAt = 0;
inline constexpr int kDbfRecordNumberAt = 2;
inline constexpr int kDbfRecordTextAt = 6;
inline constexpr int kDbfRecordTextMax = 80;
inline constexpr int kDbfRecordValueAt = 88;
inline constexpr int kDbfRecordValueSize = kDbfRecordSize - kDbfRecordValueAt;
static_assert(kDbfRecordTextAt + 1 + kDbfRecordTextMax < kDbfRecordValueAt);
static_assert(kDbfRecordValueSize == 764);

struct TDbfTableDef {
  std::uint8_t bytes[kDbfTableDefSize];
};
static_assert(sizeof(TDbfTableDef) == 2306, "the table definition is 2,306 bytes");

struct TDbfRecord {
  std::uint8_t bytes[kDbfRecordSize];
};
static_assert(sizeof(TDbfRecord) == 852, "the record is 852 bytes");

inline constexpr int kRide32TextSize = 256;
struct TRide32ValueBlock {
  std::uint8_t text[kRide32TextSize];
  const std::uint8_t* values;
};

inline constexpr char kRide32ValueEnd = '|';

inline constexpr std::int32_t kRide32NoHandle = -1;
inline constexpr std::int32_t kRide32NotFound = -2;
inline constexpr std::int32_t kRide32Exists = -3;
inline constexpr std::int32_t kRide32BadDefinition = -4;
inline constexpr std::int32_t kRide32BadValue = -5;
inline constexpr std::int32_t kRide32Failed = -6;

extern "C" {
using TKvxbaseCreate = std::int32_t(const char* file, std::int32_t mode, TDbfTableDef* definition, std::int32_t flag);
using TKvxbaseOpen = std::int32_t(const char* file, std::int32_t mode);
using TKvxbaseAppendRecord = std::int32_t(std::int32_t handle, std::int32_t number, const TRide32ValueBlock* block);
using TKvxbaseClose = std::int32_t(std::int32_t handle, std::int32_t mode);
}

}  // namespace kv::ride32
