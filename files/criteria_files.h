#pragma once
// Criteria files: a drawing's selection criteria (its settings blobs 4, 5, 6 and 8) kept in a
// file of their own with a description, for the criteria editor's load, save and show keys.
//
// The file (374 bytes, nothing after its end):
//   0    1    description length (0..132)
//   1    132  description characters (OEM), zeros after its end
//   133  44   blob 4: length 42, version 1, the 42 payload bytes
//   177  80   blob 5: length 78, version 1, the 78 payload bytes
//   257  80   blob 6: length 78, version 1, the 78 payload bytes
//   337  37   blob 8: length 35, version 1, the 35 payload bytes
// Each blob keeps the framing of its stored image (length byte, version byte, payload), so that a
// record that grows in a later version is told apart from a damaged file. A file of another size,
// a description longer than its field, or a blob of another length or version is refused whole:
// nothing of the drawing changes.
//
// A file is replaced as a whole: written beside its name, made durable and renamed over it, so a
// failed write leaves the old file as it was.
#include <cstddef>
#include <string>
#include <string_view>

#include "database/drawing/id_blobs.h"
#include "engine/ports/files.h"

namespace kv {

inline constexpr std::size_t kCriteriaDescriptionLength = 132;
inline constexpr std::size_t kCriteriaFileSize = 374;

// The file's bytes for the blobs and the description (cut to 132 characters).
std::string EncodeCriteriaFile(const TIdBlobs4to8& blobs, std::string_view description);
// The blobs and the description of a file's bytes; false for bytes that break the layout, and the
// outputs are then untouched.
bool DecodeCriteriaFile(std::string_view bytes, TIdBlobs4to8& blobs, std::string& description);

// The criteria files port served by the file layer.
class TFileLayerCriteriaFiles final : public TCriteriaFilesPort {
 public:
  bool ReadCriteriaDescription(std::string_view fileName, std::string& description) override;
  bool ReadCriteriaFile(std::string_view fileName, std::string& description) override;
  bool WriteCriteriaFile(std::string_view fileName, std::string_view description) override;
};

// Installs one TFileLayerCriteriaFiles for the run; the criteria files port it replaced.
TCriteriaFilesPort* InstallCriteriaFiles();

}  // namespace kv
