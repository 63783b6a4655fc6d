#pragma once
// The command core's file manager (mode 590): copies, deletes and renames the files of one kind,
// each chosen with the file-name input (mode 504). The kind decides the extension and the folder
// (its path slot). Drawings open elsewhere (their in-use file exists) are never overwritten or
// renamed onto. Reached from the file menu's F3.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kFileManagerMode = 590;
inline constexpr int kFileManagerKinds = 8;

// One kind of file: the message whose text is its extension, its path slot, and the extension
// taken where that message's text is no extension (texts that other commands use as titles).
struct TFileManagerKind {
  std::int16_t message;
  std::int16_t pathSlot;
  std::string_view fallbackExtension;
};
// In the order of the keys F5 to F10, Shift+F1 and Shift+F2 (menu keys 5 to 12).
extern const TFileManagerKind kFileManagerKindTable[kFileManagerKinds];

// The kind's extension, upper-cased (OEM): its message's text when that begins with ".", else its
// own.
std::string FileManagerExtension(const TFileManagerKind& kind);

// The key menu of the file manager: copy, delete and rename on keys 1 to 3, the eight kinds as
// toggles on keys 5 to 12 (exactly one set), and the back key.
void FileManagerKeys(const std::uint8_t (&toggles)[kFileManagerKinds]);

// For drawings (kind 274) alone: the name (OEM, without extension) followed by the in-use
// extension exists.
bool IsDrawingInUse(std::string_view name, std::int16_t kind);

// Copies source to target (overwriting, by way of a new file renamed over it): 0 done, 1 failed.
// Without room for the source where the target goes, info message 1338 and 1, nothing copied.
std::int32_t CopyFileWithCheck(std::string_view source, std::string_view target);

// Registers mode 590. False when the number is taken.
bool RegisterFileManagerMode();

}  // namespace kv
