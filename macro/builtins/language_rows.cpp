#include "macro/builtins/language_rows.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "display/pipeline/screen_snapshots.h"
#include "foundation/core/context.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "render/images/image_output.h"

namespace kv {
namespace language_rows {
namespace {

constexpr std::int16_t kWrongHeaderMessage = Msg(2255);
constexpr std::int16_t kNoLanguageFileMessage = Msg(2256);
// Language files lie in the folder of path slot 6.
constexpr int kLanguagePathSlot = 6;
// A record is a stored string of 80 characters: its length byte and 80 bytes.
constexpr int kLanguageTextMax = 80;
constexpr std::uint16_t kLanguageRecordSize = kLanguageTextMax + 1;
constexpr std::int16_t kReadOnly = 0;
constexpr std::int16_t kReadWrite = 2;

// POF: 16-bit width and height, the palette from byte 4, the pixel rows from byte 772.
constexpr std::int32_t kPofPaletteAt = 4;
constexpr std::int32_t kPofPixelsAt = 772;
// The row buffer of the colour replacement: a wider picture is refused.
constexpr int kPofRowMax = 4201;
constexpr std::int16_t kRefused = -1;

struct TLanguageFile {
  TFileChannel channel;
  bool open = false;
};
TLanguageFile& Language() { return Ctx().State<TLanguageFile>(); }

bool Outside() {
  VmError(kVmAddressMessage);
  return false;
}

bool ReadName(std::int32_t at, TShortString& text) { return VmReadString(at, kShortStringMax, text) || Outside(); }

void CloseLanguage() {
  TLanguageFile& l = Language();
  if (l.open) CloseFileChannel(l.channel);
  l.open = false;
}

// C252 (name, header) -> bool.
void LangOpen() {
  std::int32_t nameAt = 0, headerAt = 0;
  if (!VmPopAddress(headerAt) || !VmPopAddress(nameAt)) return;
  TShortString name, header;
  if (!ReadName(nameAt, name) || !ReadName(headerAt, header)) return;
  CloseLanguage();
  TLanguageFile& l = Language();
  const std::string file = GetPath(kLanguagePathSlot) + std::string(name.View()) + ".LAN";
  l.open = OpenFileChannel(l.channel, file, false, kReadOnly) == kChannelOk &&
           SetRecordSize(l.channel, kLanguageRecordSize) == kChannelOk;
  if (l.open) {
    TShortString first;
    const bool read = SeekRecord(l.channel, 1) == kChannelOk &&
                      ReadChannelString(l.channel, first, kLanguageTextMax, kLanguageTextMax) == kChannelOk;
    if (!read || !(first == header)) {
      ShowPromptMessage(kWrongHeaderMessage);
      CloseLanguage();
    }
  } else {
    CloseFileChannel(l.channel);
    ShowPromptMessage(kNoLanguageFileMessage);
  }
  VmPushBoolean(l.open);
}

// C253 (n, text): record n's text, "" when it cannot be read.
void LangLine() {
  std::int32_t textAt = 0;
  std::int16_t n = 0;
  if (!VmPopAddress(textAt) || !VmPopInteger(n)) return;
  TShortString text;
  TLanguageFile& l = Language();
  if (l.open) {
    // A failed read before must not answer for this one.
    l.channel.status = kChannelOk;
    if (SeekRecord(l.channel, n) != kChannelOk ||
        ReadChannelString(l.channel, text, kLanguageTextMax, kLanguageTextMax) != kChannelOk) {
      text = TShortString();
    }
  }
  if (!VmWriteString(textAt, text)) Outside();
}

void LangClose() { CloseLanguage(); }

// Opens a picture file for reading and writing: 0 and the handle, else the open's code.
std::int16_t OpenPof(std::int32_t nameAt, TDosHandle& handle, bool& outside) {
  TShortString name;
  outside = !ReadName(nameAt, name);
  if (outside) return kRefused;
  return OpenFileHandle(handle, name.View(), kReadWrite);
}

// C122 (file, index, r, g, b) -> int.
void PofSetPaletteEntry() {
  std::int16_t index = 0, r = 0, g = 0, b = 0;
  std::int32_t nameAt = 0;
  if (!VmPopInteger(b) || !VmPopInteger(g) || !VmPopInteger(r) || !VmPopInteger(index) || !VmPopAddress(nameAt)) return;
  if (index < 0 || index > 255) {
    VmPushInteger(kRefused);
    return;
  }
  TDosHandle handle = 0;
  bool outside = false;
  const std::int16_t opened = OpenPof(nameAt, handle, outside);
  if (outside) return;
  if (opened != 0) {
    VmPushInteger(opened);
    return;
  }
  std::uint8_t header[4];
  std::int16_t status = ReadBlockDos(handle, 4, header);
  if (status == 0) {
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    status = SeekFileHandle(handle, kPofPaletteAt + 3 * index);
    if (status == 0) status = WriteFileDos(handle, 3, rgb);
  }
  const std::int16_t closed = CloseFileHandle(handle);
  VmPushInteger(status != 0 ? status : closed);
}

// C123 (file, old, new) -> int: only the rows holding the old colour are written.
void PofReplaceColour() {
  std::int16_t oldColour = 0, newColour = 0;
  std::int32_t nameAt = 0;
  if (!VmPopInteger(newColour) || !VmPopInteger(oldColour) || !VmPopAddress(nameAt)) return;
  TDosHandle handle = 0;
  bool outside = false;
  const std::int16_t opened = OpenPof(nameAt, handle, outside);
  if (outside) return;
  if (opened != 0) {
    VmPushInteger(opened);
    return;
  }
  std::uint8_t header[4];
  std::int16_t status = ReadBlockDos(handle, 4, header);
  const int width = static_cast<std::int16_t>(header[0] | header[1] << 8);
  const int height = static_cast<std::int16_t>(header[2] | header[3] << 8);
  if (status == 0 && width > kPofRowMax) status = kRefused;
  const auto from = static_cast<std::uint8_t>(oldColour), to = static_cast<std::uint8_t>(newColour);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(width, 0)));
  for (int y = 0; status == 0 && width > 0 && y < height; ++y) {
    const std::int32_t at = kPofPixelsAt + static_cast<std::int32_t>(y) * width;
    status = SeekFileHandle(handle, at);
    if (status == 0) status = ReadBlockDos(handle, width, row.data());
    if (status != 0) break;
    bool changed = false;
    for (std::uint8_t& p : row) {
      if (p == from && from != to) {
        p = to;
        changed = true;
      }
    }
    if (changed) {
      status = SeekFileHandle(handle, at);
      if (status == 0) status = WriteFileDos(handle, width, row.data());
    }
  }
  const std::int16_t closed = CloseFileHandle(handle);
  VmPushInteger(status != 0 ? status : closed);
}

// B60 (file, out width, out height) -> int.
void ImageFileInfo() {
  std::int32_t nameAt = 0, widthAt = 0, heightAt = 0;
  if (!VmPopAddress(heightAt) || !VmPopAddress(widthAt) || !VmPopAddress(nameAt)) return;
  TShortString name;
  if (!ReadName(nameAt, name)) return;
  std::int32_t width = 0, height = 0;
  bool monochrome = false;
  const std::int16_t result = GetImageFileInfo(name.View(), width, height, monochrome);
  if (result == 0 && (!VmWriteInt16(widthAt, static_cast<std::int16_t>(width)) ||
                      !VmWriteInt16(heightAt, static_cast<std::int16_t>(height)))) {
    Outside();
    return;
  }
  VmPushInteger(result);
}

// B61 (x, y, spare, file) -> int.
void ScreenRectFromFile() {
  std::int16_t x = 0, y = 0, spare = 0;
  std::int32_t nameAt = 0;
  if (!VmPopAddress(nameAt) || !VmPopInteger(spare) || !VmPopInteger(y) || !VmPopInteger(x)) return;
  TShortString name;
  if (ReadName(nameAt, name)) VmPushInteger(LoadBmpFileToScreen(x, y, name.View()));
}

// B62 (x1, x2, y1, y2, spare, file) -> int: 0, or 1 when no file could be written.
void ScreenRectToFile() {
  std::int16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, spare = 0;
  std::int32_t nameAt = 0;
  if (!VmPopAddress(nameAt) || !VmPopInteger(spare) || !VmPopInteger(y2) || !VmPopInteger(y1) || !VmPopInteger(x2) ||
      !VmPopInteger(x1)) {
    return;
  }
  TShortString name;
  if (ReadName(nameAt, name)) VmPushInteger(SaveScreenRectToBmpFile(x1, x2, y1, name.View(), y2));
}

// B63 (x, y, palette entries, file, use palette, zoom, transparent) -> int.
void ShowImageFile() {
  std::int16_t x = 0, y = 0, entries = 0, zoom = 0;
  bool usePalette = false, transparent = false;
  std::int32_t nameAt = 0;
  if (!VmPopBoolean(transparent) || !VmPopInteger(zoom) || !VmPopBoolean(usePalette) || !VmPopAddress(nameAt) ||
      !VmPopInteger(entries) || !VmPopInteger(y) || !VmPopInteger(x)) {
    return;
  }
  TShortString name;
  if (ReadName(nameAt, name)) {
    VmPushInteger(DrawImageFileAt(x, y, entries, -1, transparent, zoom, usePalette, name.View()));
  }
}

// B174 (x1, y1, x2, y2, var handle) -> int: the copy stays with the program, the handle as it was.
void ScreenSaveRect() {
  std::int16_t v[4];
  std::int32_t handleAt = 0, handle = 0;
  if (!VmPopAddress(handleAt)) return;
  for (int i = 3; i >= 0; --i) {
    if (!VmPopInteger(v[i])) return;
  }
  if (!VmReadInt32(handleAt, handle) || !VmWriteInt32(handleAt, handle)) {
    Outside();
    return;
  }
  VmPushInteger(SaveScreenBits(v[0], v[1], v[2], v[3]));
}

// B175 (x1, y1, x2, y2, handle) -> int: the handle is not used.
void ScreenRestoreRect() {
  std::int16_t v[4];
  std::int32_t handle = 0;
  if (!VmPopAddress(handle)) return;
  for (int i = 3; i >= 0; --i) {
    if (!VmPopInteger(v[i])) return;
  }
  VmPushInteger(RestoreScreenBits(v[0], v[1], v[2], v[3]));
}

struct TLanguageRow {
  TBuiltinTable table;
  int row;
  TBuiltinProc proc;
  const char* signature;
};

const TLanguageRow kLanguageRows[] = {
    {TBuiltinTable::c, 252, LangOpen, "ll>b"},
    {TBuiltinTable::c, 253, LangLine, "il"},
    {TBuiltinTable::c, 254, LangClose, ""},
    {TBuiltinTable::c, 122, PofSetPaletteEntry, "liiii>i"},
    {TBuiltinTable::c, 123, PofReplaceColour, "lii>i"},
    {TBuiltinTable::b, 60, ImageFileInfo, "lll>i"},
    {TBuiltinTable::b, 61, ScreenRectFromFile, "iiil>i"},
    {TBuiltinTable::b, 62, ScreenRectToFile, "iiiiil>i"},
    {TBuiltinTable::b, 63, ShowImageFile, "iiilbib>i"},
    {TBuiltinTable::b, 174, ScreenSaveRect, "iiiil>i"},
    {TBuiltinTable::b, 175, ScreenRestoreRect, "iiiil>i"},
};

}  // namespace
}  // namespace language_rows

void RegisterLanguageRows() {
  for (const language_rows::TLanguageRow& r : language_rows::kLanguageRows) {
    RegisterBuiltin(r.table, r.row, r.proc, r.signature);
  }
}

void CloseMacroLanguageFile() { language_rows::CloseLanguage(); }

}  // namespace kv
