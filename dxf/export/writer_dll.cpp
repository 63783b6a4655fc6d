/*
 * Passes the export's calls on to a separately loaded writer module. One global object holds the
 * module's entry points and the error buffer, and the free functions reach it through Bound(), so
 * without a loaded module they do nothing or return -1 or false. Before a call they bring C++
 * arguments into the form the entry takes: length-prefixed strings, a fixed name field, plain
 * records. LoadDxfOutDll has to succeed first, and UnloadDxfOutDll ends the module's use.
 */
#include "dxf/export/writer_dll.h"

#include <cstring>

#include "dxf/export/writer_records.h"

namespace kv {

// Owns the one module the wrappers use. A derived object put here with its Handle and entry
// pointers set takes the module's place, as the test recorders do.
std::unique_ptr<TDxfOutDll> DxfOutDll;

TDxfOutDll::TDxfOutDll(std::string_view fileName) { DllName = std::string(fileName); }

void TDxfOutDll::BindEntryPoints() {
  Bind(InitAcad, "InitAcad", true);
  Bind(CreateNewFile, "CreateNewFile", true);
  Bind(AddVxadHeader, "AddVxadHeader", true);
  Bind(AddVxadLayers, "AddVxadLayers", true);
  Bind(UpdateLayers, "UpdateLayers", true);
  Bind(AddVxadEntity, "AddVxadEntity", true);
  Bind(SettoModelSpace, "SettoModelSpace", true);
  Bind(AddVxadDimStyle, "AddVxadDimStyle", true);
  Bind(AddComplexLinetype, "AddComplexLinetype", true);
  Bind(AddLinetype, "AddLinetype", true);
  Bind(AddStyleFont, "AddStyleFont", true);
  Bind(SaveFile, "SaveFile", true);
  Bind(CloseAll, "CloseAll", true);
  Bind(CreateNewBlock, "CreateNewBlock", true);
  Bind(EndBlock, "EndBlock", true);
  Bind(SetKoordExact, "SetKoordExact", true);
  Bind(SetGradExact, "SetGradExact", true);
  Bind(SetMoveVec, "SetMoveVec", true);
}

// The search is bounded by the buffer, so a message that fills it without a closing zero comes
// back at full length instead of being read past the end.
std::string TDxfOutDll::ErrorText() const {
  const void* end = std::memchr(errorText, 0, sizeof errorText);
  return std::string(errorText, end ? static_cast<const char*>(end) - errorText : sizeof errorText);
}

// Replaces the object held before. After a failed load the new object stays in DxfOutDll, so a
// non-null pointer alone doesn't mean the module is usable; Bound() also asks Loaded().
bool LoadDxfOutDll(std::string_view fileName) {
  DxfOutDll = std::make_unique<TDxfOutDll>(fileName);
  return DxfOutDll->Load();
}

void UnloadDxfOutDll() {
  if (DxfOutDll) DxfOutDll->Unload();
  DxfOutDll.reset();
}

// The length byte counts the text and its closing zero: "abc" becomes 4, 'a', 'b', 'c', 0. The
// count must fit one byte, so 254 characters is the longest text; a longer one returns false and
// leaves out as it was.
bool PrefixedString(std::string_view text, std::vector<std::uint8_t>& out) {
  if (text.size() + 1 > 255) return false;
  out.assign(text.size() + 2, 0);
  out[0] = static_cast<std::uint8_t>(text.size() + 1);
  std::memcpy(out.data() + 1, text.data(), text.size());
  return true;
}

namespace {

// The bound module, only when it loaded with every entry.
TDxfOutDll* Bound() { return DxfOutDll && DxfOutDll->Loaded() ? DxfOutDll.get() : nullptr; }

}  // namespace

// Only this wrapper clears the error buffer; the others hand it on with whatever an earlier call
// left there.
std::int32_t DxfInitAcad(std::string_view supportFolder) {
  TDxfOutDll* dll = Bound();
  std::vector<std::uint8_t> folder;
  if (!dll || !PrefixedString(supportFolder, folder)) return -1;
  std::memset(dll->errorText, 0, sizeof dll->errorText);
  return TDllCase::CallEntry(dll->InitAcad, -1, folder.data(), dll->errorText);
}

std::int32_t DxfCreateNewFile(std::int16_t version) {
  TDxfOutDll* dll = Bound();
  return dll ? TDllCase::CallEntry(dll->CreateNewFile, -1, version, dll->errorText) : -1;
}

void DxfAddVxadHeader(const dxfout::TDxfOutHeader& header) {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->AddVxadHeader, header, dll->errorText);
}

// Only the address of the first record is passed, without a count. An empty list makes no call at
// all.
void DxfAddVxadLayers(const std::vector<dxfout::TDxfOutLayer>& layers, bool withDimensions) {
  TDxfOutDll* dll = Bound();
  if (dll && !layers.empty())
    TDllCase::CallEntry(dll->AddVxadLayers, layers.data(), static_cast<std::int16_t>(withDimensions ? 1 : 0),
                        dll->errorText);
}

void DxfUpdateLayers(const std::vector<dxfout::TDxfOutLayer>& layers) {
  TDxfOutDll* dll = Bound();
  if (dll && !layers.empty()) TDllCase::CallEntry(dll->UpdateLayers, layers.data());
}

void DxfAddVxadEntity(const TDxfOutRecord& record) {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->AddVxadEntity, record.Entity());
}

void DxfSettoModelSpace() {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->SettoModelSpace);
}

std::int32_t DxfAddVxadDimStyle(const dxfout::TDxfOutDimStyle& style, std::int16_t number) {
  TDxfOutDll* dll = Bound();
  return dll ? TDllCase::CallEntry(dll->AddVxadDimStyle, -1, style, number, dll->errorText) : -1;
}

void DxfAddComplexLinetype(const dxfout::TDxfOutLineType& lineType) {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->AddComplexLinetype, lineType);
}

// Both texts are converted before the call, so if either is too long the module sees neither.
bool DxfAddLinetype(std::string_view name, std::string_view definition) {
  TDxfOutDll* dll = Bound();
  std::vector<std::uint8_t> a, b;
  if (!dll || !PrefixedString(name, a) || !PrefixedString(definition, b)) return false;
  return TDllCase::CallEntry(dll->AddLinetype, a.data(), b.data());
}

bool DxfAddStyleFont(std::string_view style, std::string_view font) {
  TDxfOutDll* dll = Bound();
  std::vector<std::uint8_t> a, b;
  if (!dll || !PrefixedString(style, a) || !PrefixedString(font, b)) return false;
  return TDllCase::CallEntry(dll->AddStyleFont, a.data(), b.data());
}

// A target name over 254 characters gives -1 before the module is called, so the error buffer then
// holds nothing about it.
std::int32_t DxfSaveFile(std::string_view target, std::int16_t version) {
  TDxfOutDll* dll = Bound();
  std::vector<std::uint8_t> name;
  if (!dll || !PrefixedString(target, name)) return -1;
  return TDllCase::CallEntry(dll->SaveFile, -1, name.data(), version, dll->errorText);
}

void DxfCloseAll() {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->CloseAll, dll->errorText);
}

// This entry takes a zero-terminated name, not a prefixed one. The name must be shorter than the
// zero-filled field, which leaves at least one zero at its end.
std::int32_t DxfCreateNewBlock(std::string_view name) {
  TDxfOutDll* dll = Bound();
  if (!dll || name.empty() || name.size() >= dxfout::kBlockNameSize) return -1;
  char field[dxfout::kBlockNameSize] = {};
  std::memcpy(field, name.data(), name.size());
  return TDllCase::CallEntry(dll->CreateNewBlock, -1, static_cast<const char*>(field));
}

// Nothing here tracks whether a block is open; pairing this with a successful DxfCreateNewBlock is
// up to the caller.
void DxfEndBlock() {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->EndBlock);
}

void DxfSetKoordExact(std::int16_t precision) {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->SetKoordExact, precision);
}

void DxfSetGradExact(std::int16_t precision) {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->SetGradExact, precision);
}

void DxfSetMoveVec(double x, double y, double z) {
  if (TDxfOutDll* dll = Bound()) TDllCase::CallEntry(dll->SetMoveVec, dxfout::TDxfOutMoveVector{x, y, z});
}

}  // namespace kv
