// HLIPARSR, our HLI reader: the JSON document is parsed whole on HLI_Open, and HLI_Read hands its
// objects to the registered callbacks in the file's order, floor by floor: the floor, its walls,
// the elements of those walls, 2D lines, 2D texts, roofs, columns. During the roof callback the
// roof's surfaces, edges and openings are asked for; during the element callback its attributes.
//
// A value of the wrong type reads as 0 or empty; counts are the file's array sizes, and an object
// that does not fit its record (a column of more than 100 points) is refused without a callback.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "drivers/hli_abi.h"
#include "drivers/hli_text.h"

// Translates JSON objects into the fixed-offset records of the HLI interface. A single static
// TReader holds the parsed document, the registered callbacks and the object now being reported,
// so the entry points share one reading at a time. Callbacks are registered first, then HLI_Open,
// HLI_Read and HLI_Close follow; the roof and attribute getters work from inside the matching
// callback. Lookups fall back to shared empty values, so absent fields need no checks in the code
// that fills records. Failed callbacks are counted and reading goes on, and the count decides the
// result of HLI_Read.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace abi = kv::hliabi;
using nlohmann::json;

// A file larger than this is not a building model the program could hold.
constexpr std::streamoff kMaxFileSize = 256 * 1024 * 1024;

// The roof and element pointers borrow from the document and are set only around their callbacks.
// A callback must not call HLI_Open or HLI_Close, because both replace the JSON tree that HLI_Read
// is still walking.
struct TReader {
  bool open = false;
  json document;
  // Registrations outlast HLI_Open and HLI_Close; only HLI_SetCallBack changes them.
  abi::THliCallback* callbacks[abi::kHliCallbackCount] = {};
  const json* roof = nullptr;
  const json* element = nullptr;
  // Index of the attribute that HLI_GetAttribute hands out next.
  std::size_t attribute = 0;
  std::int32_t lastAttributeInt = 0;
  std::int32_t lastError = 0;
  std::string errorMessage;
};
TReader& R() {
  static TReader r;
  return r;
}

// A static null value, so that lookups can return references. It is neither object, array, number
// nor string, so chained lookups through it end in 0 or empty.
const json& Empty() {
  static const json empty;
  return empty;
}
// The result refers into j or to the shared empty value, so j must outlive it; passing a temporary
// would leave a dangling reference.
const json& Field(const json& j, const char* key) {
  if (!j.is_object()) return Empty();
  const auto it = j.find(key);
  return it == j.end() ? Empty() : *it;
}
double Num(const json& j) {
  if (!j.is_number()) return 0;
  const double v = j.get<double>();
  // Only NaN differs from itself, so this turns NaN into 0.
  return v == v ? v : 0;
}
double Num(const json& j, const char* key) { return Num(Field(j, key)); }
// Only numbers written as integers count: 3.0 is stored as floating point and gives 0. A value
// such as 3000000000 also gives 0 instead of wrapping to a negative number.
std::int32_t Int(const json& j) {
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(v);
  }
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ? 0 : static_cast<std::int32_t>(v);
  }
  return 0;
}
std::int32_t Int(const json& j, const char* key) { return Int(Field(j, key)); }
// Conversion happens before PutText cuts the text, so the limit of 255 counts CP1250 bytes and not
// the longer UTF-8 form.
std::string Str(const json& j, const char* key) {
  const json& v = Field(j, key);
  return v.is_string() ? abi::HliTextFromUtf8(v.get<std::string>()) : std::string();
}
const json& Array(const json& j, const char* key) {
  static const json none = json::array();
  const json& v = Field(j, key);
  return v.is_array() ? v : none;
}
double At(const json& a, std::size_t i) { return a.is_array() && i < a.size() ? Num(a[i]) : 0; }

// Writes n consecutive doubles, with 0 for missing coordinates. A wall start at 268 fills 268, 276
// and 284 and ends at 292, where the wall's end point begins.
void PutPoint(std::uint8_t* r, int at, const json& p, int n = 3) {
  for (int i = 0; i < n; ++i) abi::PutDouble(r + at + 8 * i, At(p, static_cast<std::size_t>(i)));
}
// Fills the common first 264 bytes: two numbers and a 256-byte name. PutText leaves the bytes
// after the text alone, so the record must be zeroed beforehand.
void PutObject(std::uint8_t* r, const json& j) {
  abi::PutInt(r + abi::kFloorNumber, Int(j, "floor"));
  abi::PutInt(r + abi::kSecondNumber, Int(j, "second"));
  abi::PutText(r + abi::kObjectName, Str(j, "name"));
}

// One callback with a zeroed result; true when it answered 0.
bool Call(abi::THliCallbackIndex index, const std::uint8_t* record) {
  abi::THliCallback* callback = R().callbacks[index];
  // An unregistered callback counts as success, so a program can ignore a kind of object without
  // making the whole read fail.
  if (callback == nullptr) return true;
  std::int32_t result = 0;
  callback(record, &result);
  return result == 0;
}

// Starts zeroed, so gaps and fields that are not filled reach the callback as 0. The records live
// on the stack of the reading function, so a callback must copy what it wants to keep.
template <std::size_t N>
struct TRecord {
  std::uint8_t bytes[N] = {};
};

// Reports one floor and adds each refused object to failures without stopping. The floor record is
// filled by hand because its height at 12 lies where PutObject would write the name.
void ReadFloor(const json& floor, int& failures) {
  {
    TRecord<abi::kFloorSize> r;
    abi::PutInt(r.bytes + abi::kFloorNumber, Int(floor, "number"));
    abi::PutInt(r.bytes + abi::kSecondNumber, Int(floor, "second"));
    abi::PutDouble(r.bytes + abi::kFloorHeight, Num(floor, "height"));
    abi::PutInt(r.bytes + abi::kFloorFlag, Int(floor, "flag"));
    abi::PutText(r.bytes + abi::kFloorName, Str(floor, "name"));
    if (!Call(abi::kHliFloor, r.bytes)) ++failures;
  }
  for (const json& wall : Array(floor, "walls")) {
    TRecord<abi::kWallSize> r;
    PutObject(r.bytes, wall);
    abi::PutInt(r.bytes + abi::kWallNumber, Int(wall, "number"));
    PutPoint(r.bytes, abi::kWallStart, Field(wall, "start"));
    PutPoint(r.bytes, abi::kWallEnd, Field(wall, "end"));
    abi::PutDouble(r.bytes + abi::kWallWidth, Num(wall, "width"));
    abi::PutDouble(r.bytes + abi::kWallHeight, Num(wall, "height"));
    abi::PutInt(r.bytes + abi::kWallKind, Int(wall, "kind"));
    abi::PutDouble(r.bytes + abi::kWallAxisOffset, Num(wall, "axisOffset"));
    abi::PutInt(r.bytes + abi::kWallRoofFlag, Int(wall, "roofFlag"));
    abi::PutInt(r.bytes + abi::kWallOpenings, Int(wall, "openings"));
    abi::PutInt(r.bytes + abi::kWallValue352, Int(wall, "value352"));
    abi::PutInt(r.bytes + abi::kWallGroup, Int(wall, "group"));
    abi::PutInt(r.bytes + abi::kWallValue360, Int(wall, "value360"));
    if (!Call(abi::kHliWall, r.bytes)) ++failures;
  }
  // A second pass over the walls, so that all walls of the floor have been reported before the
  // first element refers to one by number.
  for (const json& wall : Array(floor, "walls")) {
    for (const json& e : Array(wall, "elements")) {
      TRecord<abi::kElementSize> r;
      PutObject(r.bytes, e);
      abi::PutInt(r.bytes + abi::kElementNumber, Int(e, "number"));
      abi::PutInt(r.bytes + abi::kElementType, Int(e, "type"));
      // The wall number comes from the element's own field and not from the wall that encloses it
      // in the document.
      abi::PutInt(r.bytes + abi::kElementWall, Int(e, "wall"));
      abi::PutDouble(r.bytes + abi::kElementStart, Num(e, "start"));
      abi::PutDouble(r.bytes + abi::kElementSill, Num(e, "sill"));
      abi::PutInt(r.bytes + abi::kElementPlacement1, Int(e, "placement1"));
      abi::PutDouble(r.bytes + abi::kElementDepth, Num(e, "depth"));
      abi::PutInt(r.bytes + abi::kElementPlacement, Int(e, "placement"));
      abi::PutDouble(r.bytes + abi::kElementWidth, Num(e, "width"));
      abi::PutDouble(r.bytes + abi::kElementHeight, Num(e, "height"));
      abi::PutInt(r.bytes + abi::kElementValue5388, Int(e, "value5388"));
      abi::PutInt(r.bytes + abi::kElementSwing, Int(e, "swing"));
      // Lets the attribute entries find this element and start at its first attribute. Clearing
      // the pointer after the callback makes them answer 0 outside it.
      R().element = &e;
      R().attribute = 0;
      if (!Call(abi::kHliElement, r.bytes)) ++failures;
      R().element = nullptr;
    }
  }
  for (const json& line : Array(floor, "lines")) {
    TRecord<abi::kLineSize> r;
    abi::PutInt(r.bytes + abi::kLineLayer, Int(line, "layer"));
    // Two coordinates only: the start fills 272 to 287, and a third double would run into the end
    // point at 288.
    PutPoint(r.bytes, abi::kLineStart, Field(line, "start"), 2);
    PutPoint(r.bytes, abi::kLineEnd, Field(line, "end"), 2);
    abi::PutInt(r.bytes + abi::kLineColour, Int(line, "colour"));
    if (!Call(abi::kHli2DLine, r.bytes)) ++failures;
  }
  for (const json& text : Array(floor, "texts")) {
    TRecord<abi::kTextRecordSize> r;
    abi::PutInt(r.bytes + abi::kTextLayer, Int(text, "layer"));
    abi::PutText(r.bytes + abi::kTextValue, Str(text, "text"));
    PutPoint(r.bytes, abi::kTextPosition, Field(text, "position"), 2);
    if (!Call(abi::kHli2DText, r.bytes)) ++failures;
  }
  for (const json& roof : Array(floor, "roofs")) {
    TRecord<abi::kRoofSize> r;
    PutObject(r.bytes, roof);
    abi::PutInt(r.bytes + abi::kRoofValues, 1);
    // Taken from the array itself, so each number from 1 to this count is a valid index for
    // HLI_GetRoofSurface during the callback.
    abi::PutInt(r.bytes + abi::kRoofSurfaces, static_cast<std::int32_t>(Array(roof, "surfaces").size()));
    R().roof = &roof;
    if (!Call(abi::kHliRoof, r.bytes)) ++failures;
    R().roof = nullptr;
  }
  for (const json& c : Array(floor, "columns")) {
    TRecord<abi::kColumnSize> r;
    PutObject(r.bytes, c);
    abi::PutInt(r.bytes + abi::kColumnNumber, Int(c, "number"));
    PutPoint(r.bytes, abi::kColumnPoint, Field(c, "point"));
    abi::PutDouble(r.bytes + abi::kColumnTop, Num(c, "top"));
    // Compared as it stands in the file, without conversion. A missing or non-string kind becomes
    // empty and ends in the refusing branch below.
    const std::string kind = Field(c, "kind").is_string() ? Field(c, "kind").get<std::string>() : std::string();
    abi::THliCallbackIndex index;
    if (kind == "polygon") {
      const json& points = Array(c, "points");
      // The pairs take 16 bytes each from 316, so 100 of them end exactly at 1916, where the count
      // is stored. A further pair would overwrite the count and the angle.
      if (points.size() > abi::kColumnMaxPairs) {
        ++failures;  // does not fit the record
        continue;
      }
      for (std::size_t i = 0; i < points.size(); ++i)
        PutPoint(r.bytes, abi::kColumnPairs + 16 * static_cast<int>(i), points[i], 2);
      // Counts single values, not points: four corners give 8.
      abi::PutInt(r.bytes + abi::kColumnValueCount, static_cast<std::int32_t>(2 * points.size()));
      abi::PutDouble(r.bytes + abi::kColumnPolygonAngle, Num(c, "angle"));
      index = abi::kHliPolygonColumn;
    } else {
      // This angle at 316 occupies the bytes where a polygon's pairs begin, which is why the two
      // layouts are filled in separate branches and the polygon keeps its angle at 1920.
      abi::PutDouble(r.bytes + abi::kColumnAngle, Num(c, "angle"));
      const json& values = Array(c, "values");
      for (std::size_t i = 0; i < 3 && i < values.size(); ++i)
        abi::PutInt(r.bytes + abi::kColumnTail + 4 * static_cast<int>(i), Int(values[i]));
      if (kind == "rectangle") {
        abi::PutDouble(r.bytes + abi::kColumnSize1, Num(c, "width"));
        abi::PutDouble(r.bytes + abi::kColumnSize2, Num(c, "depth"));
        index = abi::kHliRectColumn;
      } else if (kind == "circle") {
        abi::PutDouble(r.bytes + abi::kColumnSize1, Num(c, "radius"));
        index = abi::kHliCircleColumn;
      } else if (kind == "oval") {
        abi::PutDouble(r.bytes + abi::kColumnSize1, Num(c, "length"));
        abi::PutDouble(r.bytes + abi::kColumnSize2, Num(c, "radius"));
        index = abi::kHliOvalColumn;
      } else {
        ++failures;
        continue;
      }
    }
    if (!Call(index, r.bytes)) ++failures;
  }
}

// Surface numbers start at 1. The test for less than 1 comes before the cast, since a negative
// number would turn into a huge unsigned index. Outside a roof callback the result is the empty
// value.
const json& Surface(std::int32_t surface) {
  const TReader& r = R();
  if (r.roof == nullptr) return Empty();
  const json& surfaces = Array(*r.roof, "surfaces");
  if (surface < 1 || static_cast<std::size_t>(surface) > surfaces.size()) return Empty();
  return surfaces[static_cast<std::size_t>(surface - 1)];
}

// An invalid surface yields an empty openings array, so the range check here covers that case too.
const json& Opening(std::int32_t surface, std::int32_t opening) {
  const json& openings = Array(Surface(surface), "openings");
  if (opening < 1 || static_cast<std::size_t>(opening) > openings.size()) return Empty();
  return openings[static_cast<std::size_t>(opening - 1)];
}

}  // namespace

// Drops the previous document and error first, so a failed open leaves the reader closed. A null
// name answers 0 with the error still 0; the other failures set 1 to 3 with a message. The second
// argument is ignored.
KV_EXPORT std::int32_t HLI_Open(const char* fileName, std::int32_t) {
  TReader& r = R();
  r.open = false;
  r.document = json();
  r.lastError = 0;
  r.errorMessage.clear();
  if (fileName == nullptr) return 0;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    r.lastError = 1;
    r.errorMessage = "file cannot be opened";
    return 0;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // A failed tellg gives -1 and is refused here as well, before the size is used to allocate the
  // text.
  if (size < 0 || size > kMaxFileSize) {
    r.lastError = 2;
    r.errorMessage = "file too large";
    return 0;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), size);
  // The false argument turns parse exceptions off, so malformed text comes back as a discarded
  // value, tested next, and no parse error is thrown out of this C entry point.
  r.document = json::parse(text, nullptr, false);
  if (r.document.is_discarded() || !r.document.is_object() || Field(r.document, "format") != "HLI") {
    r.document = json();
    r.lastError = 3;
    r.errorMessage = "not an HLI document";
    return 0;
  }
  r.open = true;
  return 1;
}

// Answers 1 when no document is open, 0 when every object was accepted and 2 when at least one
// failed. Header and project are reported even if the document lacks them, with zero and empty
// fields.
KV_EXPORT std::int32_t HLI_Read(std::int32_t) {
  TReader& r = R();
  if (!r.open) return 1;
  int failures = 0;
  const json& header = Field(r.document, "header");
  {
    TRecord<abi::kHeaderSize> h;
    abi::PutText(h.bytes + abi::kHeaderName, Str(header, "program"));
    abi::PutInt(h.bytes + abi::kHeaderUnit, Int(header, "unit"));
    abi::PutInt(h.bytes + abi::kHeaderAngle, Int(header, "angle"));
    abi::PutInt(h.bytes + abi::kHeaderThird, Int(header, "third"));
    if (!Call(abi::kHliHeader, h.bytes)) ++failures;
  }
  {
    const json& project = Field(r.document, "project");
    TRecord<abi::kProjectSize> p;
    abi::PutText(p.bytes + abi::kProjectName, Str(project, "name"));
    abi::PutText(p.bytes + abi::kProjectNumber, Str(project, "number"));
    const json& info = Array(project, "info");
    // Each text keeps the slot of its index: the seventh starts at 2048 and ends at 2304, where
    // the dates begin. A non-string entry leaves its slot empty and does not shift the later ones.
    for (std::size_t i = 0; i < info.size() && i < abi::kProjectInfoCount; ++i)
      if (info[i].is_string())
        abi::PutText(p.bytes + abi::kProjectInfo + abi::kTextSize * static_cast<int>(i),
                     abi::HliTextFromUtf8(info[i].get<std::string>()));
    const json& dates = Array(project, "dates");
    // Each date takes 12 bytes, so the last value of the second lies at 2324, directly before the
    // user text at 2328.
    for (std::size_t d = 0; d < 2 && d < dates.size(); ++d)
      for (std::size_t k = 0; k < 3; ++k)
        abi::PutInt(p.bytes + abi::kProjectDates + 12 * static_cast<int>(d) + 4 * static_cast<int>(k),
                    dates[d].is_array() && k < dates[d].size() ? Int(dates[d][k]) : 0);
    abi::PutText(p.bytes + abi::kProjectUser, Str(project, "user"));
    if (!Call(abi::kHliProject, p.bytes)) ++failures;
  }
  for (const json& floor : Array(r.document, "floors")) ReadFloor(floor, failures);
  return failures == 0 ? 0 : 2;
}

// The borrowed pointers are cleared along with the document they point into. The last error and
// its message stay readable.
KV_EXPORT void HLI_Close(std::int32_t) {
  TReader& r = R();
  r.open = false;
  r.document = json();
  r.roof = r.element = nullptr;
}

KV_EXPORT std::int32_t HLI_GetLastError() { return R().lastError; }

// max includes the terminating zero: with max 5, "file too large" arrives as "file".
KV_EXPORT void HLI_GetErrorMessage(char* text, std::int32_t max) {
  if (text == nullptr || max <= 0) return;
  const std::string& m = R().errorMessage;
  const std::size_t n = m.size() < static_cast<std::size_t>(max - 1) ? m.size() : static_cast<std::size_t>(max - 1);
  std::memcpy(text, m.data(), n);
  text[n] = 0;
}

// An index out of range is ignored, and a null callback removes the registration.
KV_EXPORT void HLI_SetCallBack(std::int32_t index, abi::THliCallback* callback) {
  if (index >= 0 && index < abi::kHliCallbackCount) R().callbacks[index] = callback;
}

// Works only during the roof callback and needs room for kSurfaceSize bytes, all of which are
// overwritten. The edge and opening counts it stores are the upper limits for HLI_GetRoofEdge and
// HLI_GetRoofOpening.
KV_EXPORT std::int32_t HLI_GetRoofSurface(std::int32_t surface, std::uint8_t* record) {
  const json& s = Surface(surface);
  if (!s.is_object() || record == nullptr) return 0;
  std::memset(record, 0, abi::kSurfaceSize);
  PutObject(record, s);
  abi::PutInt(record + abi::kSurfaceKind, Int(s, "kind"));
  abi::PutDouble(record + abi::kSurfaceThickness, Num(s, "thickness"));
  abi::PutInt(record + abi::kSurfaceEdges, static_cast<std::int32_t>(Array(s, "edges").size()));
  abi::PutInt(record + abi::kSurfaceOpenings, static_cast<std::int32_t>(Array(s, "openings").size()));
  abi::PutInt(record + abi::kSurfaceValue300, 1);
  abi::PutDouble(record + abi::kSurfaceDirection, Num(s, "direction"));
  return 1;
}

// The edge count stored here bounds the edge argument of HLI_GetRoofEdge when it is called with
// the same surface and opening.
KV_EXPORT std::int32_t HLI_GetRoofOpening(std::int32_t surface, std::int32_t opening, std::uint8_t* record) {
  const json& o = Opening(surface, opening);
  if (!o.is_object() || record == nullptr) return 0;
  std::memset(record, 0, abi::kOpeningSize);
  PutObject(record, o);
  abi::PutInt(record + abi::kOpeningKind, Int(o, "kind"));
  abi::PutDouble(record + abi::kOpeningThickness, Num(o, "thickness"));
  abi::PutInt(record + abi::kOpeningEdges, static_cast<std::int32_t>(Array(o, "edges").size()));
  return 1;
}

KV_EXPORT std::int32_t HLI_GetRoofEdge(std::int32_t surface, std::int32_t opening, std::int32_t edge,
                                       std::uint8_t* record) {
  // Opening 0 selects the outline of the surface itself, 1 and up one of its openings. Any invalid
  // number leads to an empty edge array, so the check below answers 0.
  const json& owner = opening == 0 ? Surface(surface) : Opening(surface, opening);
  const json& edges = Array(owner, "edges");
  if (edge < 1 || static_cast<std::size_t>(edge) > edges.size() || record == nullptr) return 0;
  const json& e = edges[static_cast<std::size_t>(edge - 1)];
  std::memset(record, 0, abi::kEdgeSize);
  PutObject(record, e);
  PutPoint(record, abi::kEdgeStart, Field(e, "start"));
  PutPoint(record, abi::kEdgeEnd, Field(e, "end"));
  abi::PutDouble(record + abi::kEdgeAngle, Num(e, "angle"));
  return 1;
}

// Answers 1 for an element without attributes too; the first HLI_GetAttribute then answers 0.
KV_EXPORT std::int32_t HLI_AttributeOpen() {
  R().attribute = 0;
  return R().element != nullptr ? 1 : 0;
}

KV_EXPORT void HLI_AttributeClose() { R().attribute = 0; }

// Each call fills one attribute and moves on, until 0 marks the end. The integer does not go into
// the record but is kept for HLI_GetAttributeInt, which must be asked before the next attribute
// replaces it.
KV_EXPORT std::int32_t HLI_GetAttribute(std::uint8_t* record) {
  TReader& r = R();
  if (r.element == nullptr || record == nullptr) return 0;
  const json& attributes = Array(*r.element, "attributes");
  if (r.attribute >= attributes.size()) return 0;
  const json& a = attributes[r.attribute++];
  std::memset(record, 0, abi::kAttributeSize);
  abi::PutText(record + abi::kAttributeName, Str(a, "name"));
  abi::PutText(record + abi::kAttributeValue, Str(a, "value"));
  r.lastAttributeInt = Int(a, "int");
  return 1;
}

KV_EXPORT std::int32_t HLI_GetAttributeInt() { return R().lastAttributeInt; }
