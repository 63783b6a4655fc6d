// The DXF writer module: its eighteen entries over one TDxfDocument, the drawing of the export
// that runs. Only these are exported.
#include <algorithm>
#include <cstring>
#include <string>

#include "drivers/dxf_groups/dxf_groups.h"
#include "drivers/dxf_writer_abi.h"
#include "drivers/rududow/dxf_document.h"

// Passes the exported calls on to one shared drawing and keeps a flag telling whether that drawing
// has been started. CreateNewFile has to succeed first: until then most calls do nothing or return
// a failure code, while the precisions and the move vector reach the document regardless. Failure
// reasons come back as strings and are copied into the caller's error buffer. SaveFile leaves the
// drawing started, so it can be saved again; CloseAll discards it.
#define RUDUDOW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kv::dxfout;

kv::dxf::TDxfDocument document;
bool started = false;

// The caller's buffer must hold kErrorBufferSize bytes: longer text is cut to one byte less, which
// leaves room for the closing zero. A null buffer drops the message.
void Report(char* error, const std::string& text) {
  if (!error) return;
  const std::size_t length = std::min<std::size_t>(text.size(), kErrorBufferSize - 1);
  std::memcpy(error, text.data(), length);
  error[length] = 0;
}

// Only the letters of text are folded, and only A to Z, so end must be given in lower case:
// "PLAN.DWG" matches ".dwg".
bool EndsWithoutCase(const std::string& text, const char* end) {
  const std::size_t n = std::strlen(end);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

}  // namespace

RUDUDOW_EXPORT std::int32_t InitAcad(const std::uint8_t*, char*) {
  // Only the flag drops, and the document keeps its contents; the next CreateNewFile therefore
  // goes through Start, not ChangeVersion.
  started = false;
  return 0;
}

RUDUDOW_EXPORT std::int32_t CreateNewFile(std::int16_t version, char* error) {
  std::string text;
  if (started && document.Empty()) {
    // Asked again before anything is drawn (the settings dialog chose another version): the line
    // types, styles and precisions it gave stay with the drawing.
    if (document.ChangeVersion(version, text)) return 0;
    // The flag stays set here, so after a refused change the drawing goes on at its former
    // version.
    Report(error, text);
    return -1;
  }
  started = document.Start(version, text);
  if (!started) Report(error, text);
  return started ? 0 : -1;
}

RUDUDOW_EXPORT void AddVxadHeader(TDxfOutHeader header, char*) {
  if (started) document.SetHeader(header);
}

RUDUDOW_EXPORT void AddVxadLayers(const TDxfOutLayer* layers, std::int16_t, char*) {
  if (started) document.SetLayers(layers);
}

RUDUDOW_EXPORT void UpdateLayers(const TDxfOutLayer* layers) {
  if (started) document.SetLayers(layers);
}

RUDUDOW_EXPORT void AddVxadEntity(const TDxfOutEntity* entity) {
  // A record that breaks one of its counts is skipped; the rest of the drawing is written.
  if (started && entity) document.AddEntity(*entity);
}

RUDUDOW_EXPORT void SettoModelSpace() {}

RUDUDOW_EXPORT std::int32_t AddVxadDimStyle(TDxfOutDimStyle style, std::int16_t number, char* error) {
  if (!started) return -1;
  std::string text;
  if (document.AddDimStyle(style, number, text)) return 0;
  Report(error, text);
  return -1;
}

RUDUDOW_EXPORT void AddComplexLinetype(TDxfOutLineType lineType) {
  if (started) document.AddComplexLineType(lineType);
}

RUDUDOW_EXPORT void AddLinetype(const std::uint8_t* name, const std::uint8_t* definition) {
  if (started) document.AddLineType(kv::dxf::PrefixedText(name), kv::dxf::PrefixedText(definition));
}

RUDUDOW_EXPORT void AddStyleFont(const std::uint8_t* style, const std::uint8_t* font) {
  if (started) document.AddStyle(kv::dxf::PrefixedText(style), kv::dxf::PrefixedText(font));
}

RUDUDOW_EXPORT std::int32_t SaveFile(const std::uint8_t* target, std::int16_t, char* error) {
  const std::string name = kv::dxf::PrefixedText(target);
  if (!started) {
    Report(error, "no drawing to save");
    return -1;
  }
  if (name.empty()) {
    Report(error, "no target file name");
    return -1;
  }
  // Tested before the text is built, so nothing is written under a DWG name; the code -2 sets this
  // refusal apart from the other failures.
  if (EndsWithoutCase(name, ".dwg")) {
    Report(error, "DWG files cannot be written here: save as DXF");
    return -2;
  }
  std::string text;
  if (!kv::dxf::WriteFileReplacing(name, document.Text(), text)) {
    Report(error, text);
    return -1;
  }
  return 0;
}

RUDUDOW_EXPORT void CloseAll(char*) {
  // A fresh object also drops the precisions and the move vector, not just the drawn content.
  document = kv::dxf::TDxfDocument();
  started = false;
}

RUDUDOW_EXPORT std::int32_t CreateNewBlock(const char* name) {
  if (!started || !name) return -1;
  return document.OpenBlock(kv::dxf::FieldText(name, kBlockNameSize)) ? 0 : -1;
}

RUDUDOW_EXPORT void EndBlock() {
  if (started) document.CloseBlock();
}

RUDUDOW_EXPORT void SetKoordExact(std::int16_t precision) {
  // Accepts -1, 0 to 6 and 10 to 16; anything else falls back to -1, so 8 is stored as -1.
  const bool valid = precision == -1 || (precision >= 0 && precision <= 6) || (precision >= 10 && precision <= 16);
  document.SetCoordinatePrecision(valid ? precision : -1);
}

RUDUDOW_EXPORT void SetGradExact(std::int16_t precision) {
  document.SetAnglePrecision(precision >= 0 && precision <= 3 ? precision : -1);
}

#ifndef RUDUDOW_WITHOUT_MOVE
RUDUDOW_EXPORT void SetMoveVec(TDxfOutMoveVector move) { document.SetMove(move); }
#endif
