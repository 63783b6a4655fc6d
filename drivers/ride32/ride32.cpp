// The dBase record library: tables made from a macro's definition, opened by number, filled a
// record at a time (drivers/ride32_abi.h).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "drivers/ride32_abi.h"
#include "platform/dbase/dbf_table.h"

namespace kv::ride32 {
namespace {

using platform::dbase::TDbfField;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

// Joins the bytes by hand, low byte first, so the address needs no alignment. The cast restores
// the sign: FF FF gives 65535, then -1, which the range checks in Kvxbase_Create refuse.
std::int16_t Word(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }
void PutWord(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// The open tables; a handle is its slot's index + 1.
std::vector<std::unique_ptr<TDbfTable>>& Tables() {
  // Slots are emptied but never erased, so closing one table leaves the handles of the others
  // valid.
  static std::vector<std::unique_ptr<TDbfTable>> tables;
  return tables;
}

// Null both for a handle out of range and for a slot already closed. The table stays owned by its
// slot, so the pointer is good until Kvxbase_Close.
TDbfTable* TableOf(std::int32_t handle) {
  auto& tables = Tables();
  if (handle < 1 || static_cast<std::size_t>(handle) > tables.size()) return nullptr;
  return tables[static_cast<std::size_t>(handle - 1)].get();
}

bool IsFieldType(char type) { return type == 'C' || type == 'N' || type == 'F' || type == 'L' || type == 'D'; }

}  // namespace
}  // namespace kv::ride32

using namespace kv::ride32;

// Checks and normalises the descriptors in the caller's own buffer before the disk is touched, so
// a descriptor refused in the loop leaves an existing file alone. The new table gets no handle;
// that takes a Kvxbase_Open.
extern "C" __attribute__((visibility("default"))) std::int32_t Kvxbase_Create(const char* file, std::int32_t mode,
                                                                              TDbfTableDef* definition, std::int32_t) {
  if (file == nullptr || definition == nullptr) return kRide32BadDefinition;
  std::uint8_t* d = definition->bytes;
  const int count = Word(d);
  if (count < 1 || count > kDbfFieldDefCount) return kRide32BadDefinition;
  std::vector<TDbfField> fields;
  for (int i = 0; i < count; ++i) {
    std::uint8_t* f = d + kDbfFieldDefsAt + i * kDbfFieldDefSize;
    // The length byte can say up to 255, but the type letter follows at offset 11; the cap keeps
    // the name within bytes 1 to 10.
    const int nameLength = std::min<int>(f[kDbfFieldNameAt], 10);
    TDbfField field;
    field.name.assign(reinterpret_cast<const char*>(f + 1), static_cast<std::size_t>(nameLength));
    field.type = static_cast<char>(f[kDbfFieldTypeAt]);
    const int length = Word(f + kDbfFieldLengthAt), decimals = Word(f + kDbfFieldDecimalsAt);
    // Must come before the casts to 8 bits below, which would wrap larger numbers. The given
    // length counts even for L and D, where it is replaced afterwards.
    if (field.name.empty() || !IsFieldType(field.type) || length < 1 || length > 254 || decimals < 0 ||
        decimals > 15) {
      return kRide32BadDefinition;
    }
    // L and D have fixed widths: a D field given as 20 is stored, and written back, as 8.
    field.length = static_cast<std::uint8_t>(field.type == 'L' ? 1 : field.type == 'D' ? 8 : length);
    field.decimals = static_cast<std::uint8_t>(field.type == 'N' || field.type == 'F' ? decimals : 0);
    f[kDbfFieldNameAt] = static_cast<std::uint8_t>(nameLength);
    PutWord(f + kDbfFieldLengthAt, field.length);
    PutWord(f + kDbfFieldDecimalsAt, field.decimals);
    fields.push_back(field);
  }
  const std::string path(file);
  if (access(path.c_str(), F_OK) == 0) {
    if (mode == 0) return kRide32Exists;
    if (unlink(path.c_str()) != 0) return kRide32Failed;
  }
  const TDbfResult r = TDbfTable::Create(path, fields);
  if (r == TDbfResult::kOk) return 0;
  // The loop above doesn't compare names, so a repeated one shows up only here, as a fault of the
  // definition.
  return r == TDbfResult::kRepeatedField || r == TDbfResult::kBadValue ? kRide32BadDefinition : kRide32Failed;
}

extern "C" __attribute__((visibility("default"))) std::int32_t Kvxbase_Open(const char* file, std::int32_t mode) {
  if (file == nullptr) return kRide32NotFound;
  std::unique_ptr<TDbfTable> table;
  const TDbfResult r = TDbfTable::Open(file, mode == 1, table);
  if (r == TDbfResult::kNotFound) return kRide32NotFound;
  if (r != TDbfResult::kOk) return kRide32Failed;
  auto& tables = Tables();
  // The lowest closed slot is taken first: with 1, 2 and 3 handed out and 2 closed, the next table
  // gets 2 again. A caller must therefore forget a handle once it is closed.
  const auto free = std::find(tables.begin(), tables.end(), nullptr);
  if (free != tables.end()) {
    *free = std::move(table);
    return static_cast<std::int32_t>(free - tables.begin() + 1);
  }
  tables.push_back(std::move(table));
  return static_cast<std::int32_t>(tables.size());
}

// The record is added first, because WriteField needs its number; then the text fills the fields
// and the real may replace one of them.
extern "C" __attribute__((visibility("default"))) std::int32_t Kvxbase_AppendRecord(std::int32_t handle,
                                                                                    std::int32_t number,
                                                                                    const TRide32ValueBlock* block) {
  TDbfTable* table = TableOf(handle);
  if (table == nullptr) return kRide32NoHandle;
  if (block == nullptr) return kRide32BadValue;
  const std::string_view text(reinterpret_cast<const char*>(block->text + 1), block->text[0]);
  const int fieldCount = static_cast<int>(table->Fields().size());
  std::uint32_t recNo = 0;
  if (table->Append(recNo) != TDbfResult::kOk) return kRide32Failed;
  std::size_t at = 0;
  // With "A||7" and three fields, at goes 0, 2, 3: "A" is written, the second field is skipped as
  // empty, "7" is written. Values beyond the last field are ignored.
  for (int field = 0; field < fieldCount && at <= text.size(); ++field) {
    // Without a further "|" find gives npos, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(kRide32ValueEnd, at), text.size());
    const std::string_view value = text.substr(at, end - at);
    if (!value.empty() && table->WriteField(recNo, field, value) != TDbfResult::kOk) return kRide32BadValue;
    at = end + 1;
  }
  // Runs after the text, so the real wins over a text value for the same field. A number out of
  // range is no error, the real is just not used.
  if (block->values != nullptr && number >= 1 && number <= fieldCount) {
    double v = 0;
    std::memcpy(&v, block->values, sizeof v);
    char digits[64];
    // Independent of the locale, so the decimal sign is a point: 12.5 with 2 decimals becomes
    // "12.50". A real too long for the buffer, such as 1e70, sets ec and is refused.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed,
                                         table->Fields()[static_cast<std::size_t>(number - 1)].decimals);
    if (ec != std::errc() || table->WriteField(recNo, number - 1, std::string_view(digits, end - digits)) != TDbfResult::kOk) {
      return kRide32BadValue;
    }
  }
  return static_cast<std::int32_t>(recNo);
}

extern "C" __attribute__((visibility("default"))) std::int32_t Kvxbase_Close(std::int32_t handle, std::int32_t) {
  if (TableOf(handle) == nullptr) return kRide32NoHandle;
  Tables()[static_cast<std::size_t>(handle - 1)].reset();
  return 0;
}
