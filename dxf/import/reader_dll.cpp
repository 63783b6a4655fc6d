/*
 * Loads the DXF reader module, binds its entries into one global record of function pointers, and
 * wraps some of them for callers that may run while no module is loaded. The module handle tells
 * whether the pointers may be called, so handle and record are set and cleared together. Strings
 * go over as length-prefixed 256-byte blocks.
 */
#include "dxf/import/reader_dll.h"

#include <algorithm>
#include <cstring>

#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/system/dynamic_library.h"
#include "platform/files/program_folder.h"

namespace kv {

dxfin::TDxfReaderEntries DxfReader{};

namespace {

platform::TModuleHandle readerModule = nullptr;

static_assert(sizeof(TShortString) == dxfin::kOutputStringSize, "the module writes a whole 256-byte string");

void ReportMissing(std::string_view fileName) {
  TShortString text;
  AppendText(text, kShortStringMax, platform::ModuleFolder() + std::string(fileName));
  AppendMessageText(text, kShortStringMax, Msg(119));
  ShowInfoText(text.View());
}

// A module that could not be loaded: the file looked for, and the loader's reason when the loader
// refused it (an import or a library it needs), so that a user can mend it.
void ReportNotLoaded() {
  const platform::TModuleLoadFailure& failure = platform::LastModuleLoadFailure();
  TShortString text;
  AppendText(text, kShortStringMax, failure.file);
  if (failure.loaderText.empty()) {
    AppendMessageText(text, kShortStringMax, Msg(119));
  } else {
    AppendText(text, kShortStringMax, ": " + failure.loaderText);
  }
  ShowInfoText(text.View());
}

const std::uint8_t* Bytes(const TShortString& s) { return reinterpret_cast<const std::uint8_t*>(&s); }

}  // namespace

bool DxfReaderLoaded() { return readerModule != nullptr; }

bool LoadDxfReaderDll(std::string_view fileName) {
  // A module loaded earlier is released first, so after a failure nothing is bound, not even the
  // old one.
  FreeDxfReaderDll();
  std::int32_t error = 0;
  platform::TModuleHandle module = platform::LoadModule(fileName, error);
  if (!module) {
    ReportNotLoaded();
    return false;
  }
  // The entries are gathered here first, so DxfReader is filled only when none is missing.
  void* entries[dxfin::kEntryCount] = {};
  for (int i = 0; i < dxfin::kEntryCount; ++i) {
    entries[i] = platform::ModuleEntry(module, dxfin::kEntryNames[i]);
    if (!entries[i]) {
      platform::FreeModule(module);
      ReportMissing(fileName);
      return false;
    }
  }
  // The entries lie in the record in the order of their names.
  std::memcpy(static_cast<void*>(&DxfReader), entries, sizeof DxfReader);
  readerModule = module;
  return true;
}

void FreeDxfReaderDll() {
  // The pointers are cleared before the module goes, so none is left pointing into unloaded code.
  DxfReader = dxfin::TDxfReaderEntries{};
  if (readerModule) platform::FreeModule(readerModule);
  readerModule = nullptr;
}

double GetDxfLtScale() { return DxfReaderLoaded() ? DxfReader.GetLtScale() : 0.0; }

void SetDxfLtScale(double scale) {
  if (DxfReaderLoaded()) DxfReader.SetLtScale(static_cast<float>(scale));
}

void GetDxfMinimum(double extents[6]) {
  // All six numbers are set first, so the caller gets zeros when no module is loaded.
  std::fill(extents, extents + 6, 0.0);
  if (DxfReaderLoaded()) DxfReader.GetMinMax(extents, 1);
}

void GetDxfMaximum(double extents[6]) {
  std::fill(extents, extents + 6, 0.0);
  if (DxfReaderLoaded()) DxfReader.GetMinMax(extents, 2);
}

void GetDxfLineTypeSegments(const TShortString& name, TShortString& text) {
  const TShortString copy = name;
  // The module writes into a local string, so name and text may be the same object, and text
  // becomes empty when no module is loaded.
  TShortString answer;
  if (DxfReaderLoaded()) DxfReader.GetLtypeSeg(Bytes(copy), reinterpret_cast<std::uint8_t*>(&answer));
  text = answer;
}

void GetDxfStyleFont(const TShortString& name, TShortString& text) {
  const TShortString copy = name;
  TShortString answer;
  if (DxfReaderLoaded()) DxfReader.GetStyleFont(Bytes(copy), reinterpret_cast<std::uint8_t*>(&answer));
  text = answer;
}

void ReadDxfBlockBase(float base[3], std::string_view name) {
  std::fill(base, base + 3, 0.0f);
  TShortString prefixed;
  // One place is kept free for the zero byte, which counts in the length: "OKNO" goes over with
  // length 5.
  AppendText(prefixed, kShortStringMax - 1, name);
  AppendChar(prefixed, kShortStringMax, '\0');
  if (DxfReaderLoaded()) DxfReader.ReadBlockBase(base, Bytes(prefixed));
}

}  // namespace kv
