// A recording stand-in for the office program's connection module, for the tests of the office
// link: every call is written to a log as one line, texts in quotes; the initialisation answers
// the code and the project a test set.
#include <cstdint>
#include <cstring>
#include <string>

// Turns calls into log text: an exported entry formats its arguments with Text, and Line appends
// the result to one process-wide string. A test starts with KvOfficeTestReset, lets the office
// link make its calls, then compares KvOfficeTestLog. The initialisation also works in the other
// direction, filling three caller buffers through Fill. The log and the prepared answers are plain
// globals without a lock, so calls and reads must follow one another.
#define KVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Grows until the next reset. KvOfficeTestLog hands out a pointer into this string, so a test has
// to copy the text before further calls add lines.
std::string officeLog;
std::int16_t initCode = 1;
std::string projectId = "P-17", drawingPath = "C:\\OFFICE\\P17\\PLAN.VX6", projectBase = "";

// Byte 0 holds the length and the characters start at byte 1, with no terminator needed: 3, 'a',
// 'b', 'c' gives "abc" in quotes. A null pointer gives nil without quotes, so the log tells it
// from an empty text.
std::string Text(const std::uint8_t* text) {
  return text ? "\"" + std::string(reinterpret_cast<const char*>(text + 1), text[0]) + "\"" : "nil";
}
// Here max counts characters without the length byte, so the buffer needs max + 1 bytes; the count
// must fit into one byte. "P-17" with max 3 is cut to 3, 'P', '-', '1'.
void Fill(std::uint8_t* buffer, std::int32_t max, const std::string& text) {
  const std::size_t n = text.size() < static_cast<std::size_t>(max) ? text.size() : static_cast<std::size_t>(max);
  buffer[0] = static_cast<std::uint8_t>(n);
  std::memcpy(buffer + 1, text.data(), n);
}
void Line(const std::string& line) { officeLog += line + "\n"; }

}  // namespace

// The test's controls.
KVO_EXPORT const char* KvOfficeTestLog() { return officeLog.c_str(); }
// The base must not be null, as it is copied into a std::string. The project id and drawing path
// keep their fixed values.
KVO_EXPORT void KvOfficeTestReset(std::int16_t code, const char* base) {
  officeLog.clear();
  initCode = code;
  projectBase = base;
}

KVO_EXPORT std::int16_t MayIRun() { return 1; }
KVO_EXPORT std::int16_t InitKavrelOfficeAnbindung(std::uint8_t* id, std::int32_t idMax, std::uint8_t* path,
                                                  std::int32_t pathMax, std::uint8_t* base, std::int32_t baseMax,
                                                  const std::uint8_t* home, const std::uint8_t* slot26) {
  // Logged before the buffers are filled and whatever initCode is, so a refused initialisation
  // leaves its line too, for example: Init 80 255 255 nil "".
  Line("Init " + std::to_string(idMax) + " " + std::to_string(pathMax) + " " + std::to_string(baseMax) + " " +
       Text(home) + " " + Text(slot26));
  // The three buffers are filled even when initCode reports a failure; none of them may be null.
  Fill(id, idMax, projectId);
  Fill(path, pathMax, drawingPath);
  Fill(base, baseMax, projectBase);
  return initCode;
}
KVO_EXPORT void UpdateHistoryInDrawingFile(const std::uint8_t* drawing, const std::uint8_t* text) {
  Line("History " + Text(drawing) + " " + Text(text));
}
KVO_EXPORT void Send_Info_NewDrawingFile(const std::uint8_t* file) { Line("NewDrawing " + Text(file)); }
KVO_EXPORT void Send_Info_DrawingFile(const std::uint8_t* file, std::int16_t kind) {
  Line("DrawingFile " + Text(file) + " " + std::to_string(kind));
}
KVO_EXPORT void Send_Info_XRef(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file,
                               std::int16_t value) {
  Line("XRef " + Text(drawing) + " " + Text(id) + " " + Text(file) + " " + std::to_string(value));
}
KVO_EXPORT void Send_Info_LayerFile(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* first,
                                    const std::uint8_t* second, std::int16_t kind) {
  Line("LayerFile " + Text(drawing) + " " + Text(id) + " " + Text(first) + " " + Text(second) + " " +
       std::to_string(kind));
}
KVO_EXPORT void Send_Info_PlotFile(std::int16_t plotKind, const std::uint8_t* drawing, const std::uint8_t* id,
                                   const std::uint8_t* title) {
  Line("PlotFile " + std::to_string(plotKind) + " " + Text(drawing) + " " + Text(id) + " " + Text(title));
}
KVO_EXPORT void Send_Info_DXFFile(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file,
                                  std::int16_t kind) {
  Line("DXFFile " + Text(drawing) + " " + Text(id) + " " + Text(file) + " " + std::to_string(kind));
}
KVO_EXPORT void Send_Info_HLIFile(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file,
                                  std::int16_t kind) {
  Line("HLIFile " + Text(drawing) + " " + Text(id) + " " + Text(file) + " " + std::to_string(kind));
}
KVO_EXPORT void Send_Info_DWFFile(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file) {
  Line("DWFFile " + Text(drawing) + " " + Text(id) + " " + Text(file));
}
KVO_EXPORT void Send_Info_ImageFile(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file,
                                    std::int16_t kind) {
  Line("ImageFile " + Text(drawing) + " " + Text(id) + " " + Text(file) + " " + std::to_string(kind));
}
