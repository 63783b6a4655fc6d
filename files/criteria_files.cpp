/*
 * Converts a drawing's four criteria blobs and a description to and from one fixed-size byte
 * string, and serves loading, showing and saving that string as a file. Both reads share one path:
 * size check, whole read, decode into locals; only the full load goes on to write the drawing's
 * blobs. Saving runs the other way, through the encoder to a whole-file write. Encoder and decoder
 * must take the blobs in the same order, 4, 5, 6, 8, since nothing in a frame names its blob.
 */
#include "files/criteria_files.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "database/drawing/id_blobs.h"
#include "foundation/core/port.h"
#include "foundation/files/file_dos.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {
namespace criteria_files {

// Written into each frame and required on reading, so raising it makes existing files unreadable
// unless TakeImage accepts both numbers.
constexpr std::uint8_t kCriteriaBlobVersion = 1;

// The length takes one byte, so a payload may hold at most 255 bytes.
void AppendImage(std::string& out, std::span<const std::uint8_t> payload) {
  out.push_back(static_cast<char>(payload.size()));
  out.push_back(static_cast<char>(kCriteriaBlobVersion));
  out.append(reinterpret_cast<const char*>(payload.data()), payload.size());
}

// One image at `at`, advanced past it; false when its length or version is not the record's.
bool TakeImage(std::string_view bytes, std::size_t& at, std::span<std::uint8_t> payload) {
  // Counts the two framing bytes as well, which keeps the reads below in range: blob 8 at 337
  // needs 337 + 2 + 35 = 374, exactly the file's end.
  if (at + 2 + payload.size() > bytes.size()) return false;
  if (static_cast<std::uint8_t>(bytes[at]) != payload.size()) return false;
  if (static_cast<std::uint8_t>(bytes[at + 1]) != kCriteriaBlobVersion) return false;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2), payload.size(),
              reinterpret_cast<char*>(payload.data()));
  at += 2 + payload.size();
  return true;
}

// The file's bytes, refused unread when its size cannot be the layout's: a wrong file chosen in
// the dialog may be large.
bool ReadCriteriaBytes(std::string_view fileName, TIdBlobs4to8& blobs, std::string& description) {
  const std::string path = OemNameToSystem(fileName);
  if (platform::FileSizeByName(path) != static_cast<std::int64_t>(kCriteriaFileSize)) return false;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  return DecodeCriteriaFile(bytes, blobs, description);
}

}  // namespace criteria_files
}  // namespace

std::string EncodeCriteriaFile(const TIdBlobs4to8& blobs, std::string_view description) {
  // Cut before anything is written: the padding count below is unsigned and would wrap for a
  // longer text.
  description = description.substr(0, kCriteriaDescriptionLength);
  std::string out;
  out.reserve(kCriteriaFileSize);
  out.push_back(static_cast<char>(description.size()));
  out.append(description);
  out.append(kCriteriaDescriptionLength - description.size(), '\0');
  criteria_files::AppendImage(out, blobs.blob4);
  criteria_files::AppendImage(out, blobs.blob5);
  criteria_files::AppendImage(out, blobs.blob6);
  criteria_files::AppendImage(out, blobs.blob8);
  return out;
}

bool DecodeCriteriaFile(std::string_view bytes, TIdBlobs4to8& blobs, std::string& description) {
  if (bytes.size() != kCriteriaFileSize) return false;
  // Without the cast, lengths 128 to 132 would become huge where char is signed, and valid
  // descriptions would be refused.
  const std::size_t length = static_cast<std::uint8_t>(bytes[0]);
  if (length > kCriteriaDescriptionLength) return false;
  TIdBlobs4to8 read;
  std::size_t at = 1 + kCriteriaDescriptionLength;
  if (!criteria_files::TakeImage(bytes, at, read.blob4) || !criteria_files::TakeImage(bytes, at, read.blob5) ||
      !criteria_files::TakeImage(bytes, at, read.blob6) || !criteria_files::TakeImage(bytes, at, read.blob8)) {
    return false;
  }
  blobs = read;
  description.assign(bytes.substr(1, length));
  return true;
}

bool TFileLayerCriteriaFiles::ReadCriteriaDescription(std::string_view fileName, std::string& description) {
  TIdBlobs4to8 blobs;
  return criteria_files::ReadCriteriaBytes(fileName, blobs, description);
}

bool TFileLayerCriteriaFiles::ReadCriteriaFile(std::string_view fileName, std::string& description) {
  TIdBlobs4to8 blobs;
  std::string text;
  if (!criteria_files::ReadCriteriaBytes(fileName, blobs, text)) return false;
  // The four blobs are written one by one: a store that refuses one of them gets the drawing's
  // own criteria back, so a failed load changes nothing.
  TIdBlobs4to8 before;
  const bool hadCriteria = ReadIdBlobs4to8(before);
  if (!WriteIdBlobs4to8(blobs)) {
    if (hadCriteria) WriteIdBlobs4to8(before);
    return false;
  }
  // Set last, so a load the store refuses leaves the caller's text alone too.
  description = text;
  return true;
}

bool TFileLayerCriteriaFiles::WriteCriteriaFile(std::string_view fileName, std::string_view description) {
  TIdBlobs4to8 blobs;
  if (!ReadIdBlobs4to8(blobs)) DefaultIdBlobs4to8(blobs);
  return platform::WriteWholeFile(OemNameToSystem(fileName), EncodeCriteriaFile(blobs, description));
}

TCriteriaFilesPort* InstallCriteriaFiles() {
  // Static, so the installed pointer stays valid after the return.
  static TFileLayerCriteriaFiles files;
  return InstallPort<TCriteriaFilesPort>(&files);
}

}  // namespace kv
