#include "macro/files/macro_file_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/files/macro_file_context.h"
#include "macro/files/macro_file_variable.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "macro/vm/vm_opcodes.h"

namespace kv {
namespace {

// Longest folder name A25 makes, pattern A103 keeps and entry name A104 hands over: the fields the
// compiled code gives them. A longer one is refused, never cut into a name the macro did not give.
constexpr std::size_t kMacroFolderNameMax = 79;
constexpr std::size_t kMacroPatternMax = 76;
constexpr std::size_t kMacroEntryNameMax = 79;

// The message-file record: 2 bytes before the text, 2 after it (the state mark first), 5 unread.
constexpr int kMacroMessageRecordOverhead = 9;

// The directory search record: started flag, attribute mask (high byte first), the pattern ending
// in a zero byte.
constexpr int kMacroSearchRecordSize = 80;
constexpr int kMacroSearchPatternAt = 3;

// A string argument: its address, its capacity and the text it holds.
struct TMacroStrArg {
  std::int32_t address = 0;
  int capacity = 0;
  TShortString text;
};

bool MacroPopStr(TMacroStrArg& s) {
  std::int16_t lower = 0, upper = 0;
  if (!VmPopAddress(s.address) || !VmPopInteger(lower) || !VmPopInteger(upper)) return false;
  s.capacity = std::clamp(upper - lower, 0, kShortStringMax);
  if (!VmReadString(s.address, kShortStringMax, s.text)) {
    VmError(kVmAddressMessage);
    return false;
  }
  return true;
}

bool MacroPutStr(const TMacroStrArg& s, std::string_view text) {
  if (VmWriteString(s.address, TShortString(text.substr(0, static_cast<std::size_t>(s.capacity))))) return true;
  VmError(kVmAddressMessage);
  return false;
}

template <class T>
bool PutMacroValue(std::int32_t address, const T& value) {
  if (VmWriteMemory(&value, address, sizeof value)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// The channel of the variable at `file`: read, worked on by `op`, written back (also when op
// fails or throws the file layer's exception) and its status pushed. A variable whose handle or buffer
// the macro has forged answers 6 and no file is touched.
template <class Op>
void OnMacroChannel(std::int32_t file, bool checked, Op op) {
  TFileChannel channel;
  if (!ReadMacroFileVariable(file, channel)) {
    VmError(kVmAddressMessage);
    return;
  }
  // False from op: it reported a VM error and pushes nothing, but the channel still goes back.
  bool push = true;
  if (checked && !MacroFileVariableSound(channel)) {
    channel.status = kMacroFileInvalidHandle;
  } else {
    try {
      push = op(channel);
    } catch (...) {
      WriteMacroFileVariable(file, channel);
      throw;
    }
  }
  if (!WriteMacroFileVariable(file, channel)) {
    if (push) VmError(kVmAddressMessage);
    return;
  }
  if (push) VmPushInteger(channel.status);
}

void MacroOpenOrCreate(bool create) {
  std::int16_t mode = 0;
  bool text = false;
  TMacroStrArg name;
  std::int32_t file = 0;
  if (!create && !VmPopInteger(mode)) return;
  if (!VmPopBoolean(text) || !MacroPopStr(name) || !VmPopAddress(file)) return;
  const std::string path = MacroFileName(name.text.View());
  OnMacroChannel(file, false, [&](TFileChannel& c) {
    // A fresh handle whatever the variable held: a file the macro still has open stays in its set.
    const std::int16_t status = create ? CreateFileChannel(c, path, text) : OpenFileChannel(c, path, text, mode);
    if (status == kChannelOk) MarkMacroFileOpen(c.handle);
    // The lower level answers a failed open with -1; the macro is told the system's code.
    if (status == -1) {
      c.status = static_cast<std::int16_t>(LastDosError());
      if (c.status > 2048) throw EFileError(c.status, path);
    }
    return true;
  });
}

}  // namespace

void VmFileInstruction(std::uint8_t op) {
  switch (op) {
    case kOpFOpen:
    case kOpFCreate: MacroOpenOrCreate(op == kOpFCreate); return;
    case kOpFStatus: {
      std::int32_t file = 0;
      TFileChannel c;
      if (!VmPopAddress(file)) return;
      if (!ReadMacroFileVariable(file, c)) return VmError(kVmAddressMessage);
      VmPushBoolean(c.status != kChannelOk);
      return;
    }
    case kOpFClose:
    case kOpFSkipLine:
    case kOpFNewLine: {
      std::int32_t file = 0;
      if (!VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) {
        if (op == kOpFClose) {
          MarkMacroFileClosed(c.handle);
          CloseFileChannel(c);
        } else if (op == kOpFSkipLine) {
          SkipChannelLine(c);
        } else {
          WriteChannelNewLine(c);
        }
        return true;
      });
      return;
    }
    case kOpFReadI:
    case kOpFReadR:
    case kOpFReadB: {
      std::int32_t target = 0, file = 0;
      if (!VmPopAddress(target) || !VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) {
        if (op == kOpFReadI) {
          std::int16_t v = 0;
          return ReadChannelInt16(c, v) != kChannelOk || PutMacroValue(target, v);
        }
        if (op == kOpFReadR) {
          float v = 0;
          return ReadChannelSingle(c, v) != kChannelOk || PutMacroValue(target, v);
        }
        std::uint8_t v = 0;
        return ReadChannelByte(c, v) != kChannelOk || PutMacroValue(target, v);
      });
      return;
    }
    case kOpFReadS: {
      TMacroStrArg dest;
      std::int32_t file = 0;
      if (!MacroPopStr(dest) || !VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) {
        TShortString text;
        return ReadChannelString(c, text, dest.capacity, dest.capacity) != kChannelOk || MacroPutStr(dest, text.View());
      });
      return;
    }
    case kOpFWriteI: {
      std::int16_t v = 0;
      std::int32_t file = 0;
      if (!VmPopInteger(v) || !VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) { return WriteChannelInt16(c, v), true; });
      return;
    }
    case kOpFWriteR: {
      float v = 0;
      std::int32_t file = 0;
      if (!VmPopReal(v) || !VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) { return WriteChannelSingle(c, v), true; });
      return;
    }
    case kOpFWriteS: {
      TMacroStrArg s;
      std::int32_t file = 0;
      if (!MacroPopStr(s) || !VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) { return WriteChannelString(c, s.text.View(), s.capacity), true; });
      return;
    }
    case kOpFWriteB: {
      std::uint8_t v = 0;
      std::int32_t file = 0;
      if (!VmPopByte(v) || !VmPopAddress(file)) return;
      OnMacroChannel(file, true, [&](TFileChannel& c) { return WriteChannelByte(c, v), true; });
      return;
    }
    case kOpFSeek:
    case kOpFRecSize: {
      std::int16_t n = 0;
      std::int32_t file = 0;
      if (!VmPopInteger(n) || !VmPopAddress(file)) return;
      // The record size touches no file; a seek does.
      OnMacroChannel(file, op == kOpFSeek, [&](TFileChannel& c) {
        if (op == kOpFSeek) {
          SeekRecord(c, n);
        } else {
          SetRecordSize(c, static_cast<std::uint16_t>(n));
        }
        return true;
      });
      return;
    }
    default: VmError(kVmNoEntryMessage);
  }
}

namespace {

// ---- Record size and message lines ------------------------------------------------------------

void MacroSetLineRecordSize() {
  std::int16_t length = 0;
  std::int32_t file = 0;
  if (!VmPopInteger(length) || !VmPopAddress(file)) return;
  TFileChannel c;
  if (!ReadMacroFileVariable(file, c)) return VmError(kVmAddressMessage);
  SetRecordSize(c, static_cast<std::uint16_t>(length + 2));
  if (!WriteMacroFileVariable(file, c)) VmError(kVmAddressMessage);
}

int MacroStateOfMark(char mark) { return mark == '*' ? 2 : mark == '!' ? 1 : 0; }

void MacroReadMessageLine() {
  TMacroStrArg dest;
  std::int16_t line = 0;
  std::int32_t file = 0;
  if (!MacroPopStr(dest) || !VmPopInteger(line) || !VmPopAddress(file)) return;
  TFileChannel c;
  if (!ReadMacroFileVariable(file, c)) return VmError(kVmAddressMessage);
  if (!MacroFileVariableSound(c)) {
    c.status = kMacroFileInvalidHandle;
    if (!WriteMacroFileVariable(file, c)) VmError(kVmAddressMessage);
    return;
  }
  c.status = kChannelOk;
  std::string text;
  bool marked = false;
  char mark = 0;
  // A record too small for its fixed bytes has no text: nothing is read rather than a negative count.
  if (c.recordSize >= kMacroMessageRecordOverhead) {
    SeekRecord(c, line);
    std::uint8_t head[2], tail[2];
    ReadChannelBytes(c, 2, head);
    text.assign(static_cast<std::size_t>(c.recordSize - kMacroMessageRecordOverhead), '\0');
    ReadChannelBytes(c, static_cast<std::int32_t>(text.size()), text.data());
    ReadChannelBytes(c, 2, tail);
    if (c.status != kChannelOk) {
      text.clear();
    } else {
      const std::size_t end = text.find(Sys().msgDelimiter);
      text.resize(end == std::string::npos ? 0 : end);
      marked = true;
      mark = static_cast<char>(tail[0]);
    }
  }
  // Too long for its destination: the macro stops with both as they were.
  if (text.size() > static_cast<std::size_t>(dest.capacity)) return VmError(kVmTextFileMessage);
  if (!WriteMacroFileVariable(file, c) || !MacroPutStr(dest, text)) return VmError(kVmAddressMessage);
  if (marked && StatusPort().HasInfoLine()) StatusPort().SetInfoIcon(MacroStateOfMark(mark));
}

// ---- Folders and files --------------------------------------------------------------------------

void MacroMakeFolder() {
  TMacroStrArg name;
  if (!MacroPopStr(name)) return;
  if (name.text.View().size() > kMacroFolderNameMax) {
    VmPushInteger(static_cast<std::int16_t>(platform::kErrorFilenameTooLong));
    return;
  }
  VmPushInteger(MakeDirDos(MacroFileName(name.text.View()).c_str()));
}

void MacroChangeFolder() {
  TMacroStrArg name;
  if (MacroPopStr(name)) VmPushInteger(ChangeMacroFolder(name.text.View()));
}

void MacroRemoveFolder() {
  TMacroStrArg name;
  if (!MacroPopStr(name)) return;
  const bool removed = platform::RemoveFolder(OemNameToSystem(MacroFileName(name.text.View())));
  VmPushInteger(removed ? std::int16_t{0} : static_cast<std::int16_t>(platform::LastFileError()));
}

// A file the program holds open without sharing it (the drawing's in-use file, the work and swap
// files, the trace) is neither deleted nor renamed, as Windows refuses both.
void MacroDeleteFile() {
  TMacroStrArg name;
  if (!MacroPopStr(name)) return;
  const std::string path = MacroFileName(name.text.View());
  VmPushInteger(FileInUse(path) || DeleteFileByName(path) != 0 ? std::int16_t{-1} : std::int16_t{0});
}

void MacroCopyFile() {
  TMacroStrArg target, source;
  if (!MacroPopStr(target) || !MacroPopStr(source)) return;
  const std::string to = MacroFileName(target.text.View());
  // By way of a new file renamed over the target: a failed copy leaves it as it was.
  VmPushInteger(static_cast<std::int16_t>(CopyFileByName(MacroFileName(source.text.View()), to)));
}

void MacroRenameFile() {
  TMacroStrArg newName, oldName;
  if (!MacroPopStr(newName) || !MacroPopStr(oldName)) return;
  const std::string from = MacroFileName(oldName.text.View());
  VmPushInteger(FileInUse(from) || RenameFileByName(from, MacroFileName(newName.text.View())) != 0 ? std::int16_t{-1}
                                                                                                   : std::int16_t{0});
}

void MacroFileExists() {
  TMacroStrArg name;
  if (MacroPopStr(name)) VmPushBoolean(FileExistsByName(MacroFileName(name.text.View())));
}

// ---- The folder listing -----------------------------------------------------------------------

void MacroPrepareListing() {
  std::int32_t record = 0;
  std::int16_t attributes = 0;
  TMacroStrArg pattern;
  if (!VmPopAddress(record) || !VmPopInteger(attributes) || !MacroPopStr(pattern)) return;
  std::uint8_t bytes[kMacroSearchRecordSize] = {};
  const auto mask = static_cast<std::uint16_t>(attributes);
  bytes[1] = static_cast<std::uint8_t>(mask >> 8);
  bytes[2] = static_cast<std::uint8_t>(mask);
  // A pattern too long for the record is kept as none: the listing then finds nothing.
  const std::string_view text = pattern.text.View();
  if (text.size() <= kMacroPatternMax) std::memcpy(bytes + kMacroSearchPatternAt, text.data(), text.size());
  if (!VmWriteMemory(bytes, record, kMacroSearchRecordSize)) VmError(kVmAddressMessage);
}

void MacroNextListingEntry() {
  std::int32_t record = 0, attributesAt = 0;
  TMacroStrArg name;
  if (!VmPopAddress(record) || !VmPopAddress(attributesAt) || !MacroPopStr(name)) return;
  std::uint8_t bytes[kMacroSearchRecordSize];
  if (!VmReadMemory(bytes, record, kMacroSearchRecordSize)) return VmError(kVmAddressMessage);
  const auto* start = reinterpret_cast<const char*>(bytes + kMacroSearchPatternAt);
  const std::string pattern(start, strnlen(start, kMacroSearchRecordSize - kMacroSearchPatternAt));
  const auto mask = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  const std::size_t room = std::min<std::size_t>(kMacroEntryNameMax, static_cast<std::size_t>(name.capacity));

  std::string found;
  std::uint16_t foundAttributes = 0;
  std::int16_t result;
  if (bytes[0] == 0) {
    EndMacroListing();
    result = pattern.empty() ? std::int16_t{platform::kErrorFileNotFound}
                             : FindFirstDos(MacroFileName(pattern).c_str(), mask & kFaAnyFile, found, foundAttributes);
    SetMacroListingActive(result == 0);
  } else {
    result = MacroListingActive() ? FindNextDos(found, foundAttributes) : std::int16_t{platform::kErrorNoMoreFiles};
  }
  // An entry whose name does not fit is passed over: the macro would act on a name it never saw.
  while (result == 0 && found.size() > room) result = FindNextDos(found, foundAttributes);
  if (result != 0) {
    EndMacroListing();
    VmPushBoolean(false);
    return;
  }
  bytes[0] = 1;
  if (!VmWriteMemory(bytes, record, 1) || !PutMacroValue(attributesAt, static_cast<std::int16_t>(foundAttributes)) ||
      !MacroPutStr(name, found)) {
    return;
  }
  VmPushBoolean(true);
}

void MacroEndListing() { EndMacroListing(); }

}  // namespace

void RegisterMacroFileRows() {
  constexpr TBuiltinTable a = TBuiltinTable::a;
  RegisterBuiltin(a, 25, MacroMakeFolder, "s>i");
  RegisterBuiltin(a, 26, MacroChangeFolder, "s>i");
  RegisterBuiltin(a, 27, MacroRemoveFolder, "s>i");
  RegisterBuiltin(a, 46, MacroSetLineRecordSize, "li");
  RegisterBuiltin(a, 47, MacroReadMessageLine, "lis");
  RegisterBuiltin(a, 103, MacroPrepareListing, "sil");
  RegisterBuiltin(a, 104, MacroNextListingEntry, "sll>b");
  RegisterBuiltin(a, 105, MacroDeleteFile, "s>i");
  RegisterBuiltin(a, 106, MacroCopyFile, "ss>i");
  RegisterBuiltin(a, 107, MacroRenameFile, "ss>i");
  RegisterBuiltin(a, 108, MacroFileExists, "s>b");
  RegisterBuiltin(TBuiltinTable::b, 66, MacroEndListing, "");
}

}  // namespace kv
