/*
 * Converts text heights and width factors by the factors of a text file in the font folder.
 * DxfFontFactor gets the lines, builds the key of the font, has ReadFontFactorLines find its
 * factors and applies them. The lines are read at each call, or once into the context's state
 * while KeepFontFactorLines holds them.
 */
#include "dxf/mapping/font_factor.h"

#include <cmath>

#include "annotation/fonts/vector_fonts.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/import_mapping.h"
#include "foundation/core/context.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
constexpr float kSmallestWidth = 1e-6f;

struct TKeptFontFactorLines {
  bool kept = false;
  bool read = false;
  bool found = false;
  std::vector<std::string> lines;
};
TKeptFontFactorLines& KeptLines() { return Ctx().State<TKeptFontFactorLines>(); }

// The file's lines, read once while they are kept; null when it cannot be read.
const std::vector<std::string>* FontFactorLines(std::vector<std::string>& own) {
  TKeptFontFactorLines& k = KeptLines();
  // When nothing is kept, the lines go into the caller's vector, which must live as long as the
  // returned pointer is used.
  if (!k.kept) return ReadFontFactorFile(own) ? &own : nullptr;
  if (!k.read) {
    // Set before the result is known, so a missing file is remembered too and not tried again for
    // each text.
    k.read = true;
    k.found = ReadFontFactorFile(k.lines);
  }
  return k.found ? &k.lines : nullptr;
}
}  // namespace

void KeepFontFactorLines(bool keep) { KeptLines() = TKeptFontFactorLines{keep}; }

std::string FontFactorFileName() {
  TShortString name;
  AssignMessageText(name, kShortStringMax, kFontFactorFileMessage);
  return GetPath(kFontPathSlot) + std::string(name.View());
}

bool ReadFontFactorFile(std::vector<std::string>& lines) {
  lines.clear();
  TFileChannel channel;
  if (OpenFileChannel(channel, FontFactorFileName(), true, 0) != 0) return false;
  TShortString line;
  // Whole lines: the reader of the lines keeps their first 80 characters.
  while (ReadChannelLine(channel, line, kShortStringMax, kShortStringMax) == kChannelOk) lines.emplace_back(line.View());
  CloseFileChannel(channel);
  return true;
}

float DxfFontFactor(std::string_view programFont, int direction, bool windowsFont, float& widthFactor,
                    std::string_view fontReference, float height) {
  std::vector<std::string> own;
  const std::vector<std::string>* read = FontFactorLines(own);
  if (!read) return height;
  const std::vector<std::string>& lines = *read;
  std::string key(programFont);
  if (windowsFont) {
    std::string_view face = fontReference;
    // Only a non-empty reference is cut, since removing a character from an empty view is
    // undefined.
    if (direction == kDxfFontToProgram && !face.empty()) face.remove_prefix(1);
    key = FontFileForFace(face);
  }
  const TFontFactor f = ReadFontFactorLines(lines, key, windowsFont);
  const float width = std::fabs(widthFactor) < kSmallestWidth ? 1.0f : widthFactor;
  // An aspect of 1.5 and a width of 2 give 0.75. This is written before the height factor is
  // looked at, so the width changes even when the height stays.
  widthFactor = static_cast<float>(f.aspect / width);
  // A factor of 0 keeps the height both ways: an exported text of height 0 would be lost.
  if (f.height == 0) return height;
  // With a factor of 0.8 a height of 8 is imported as 10, and 10 is exported as 8.
  return static_cast<float>(direction == kDxfFontToProgram ? height / f.height : height * f.height);
}

}  // namespace kv
