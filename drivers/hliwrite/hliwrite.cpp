// hliwrite, our HLI writer: the records the program hands over are gathered into one JSON document
// (header, project, floors with their walls, elements, columns and roofs) that HLI_Close writes.
// Objects belong to the floor written last; an element to the wall written last.
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "drivers/hli_abi.h"
#include "drivers/hli_text.h"

// Takes fixed-layout binary records through a C interface, reads their fields by byte offset and
// grows a JSON tree in memory, which reaches the disk in HLI_Close. HLI_Open has to come first,
// and parents before children: a record whose parent is absent is answered with 0 and not stored.
// Where the next record belongs is kept as pointers into the tree, moved on as parents are
// written, so the order of calls alone decides the nesting. The floor and wall numbers inside the
// records are copied out but never used to find a parent.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace abi = kv::hliabi;
using nlohmann::json;

// State of the one document being built. The pointers aim at array entries inside document, and a
// push_back may move an array's entries, so a pointer has to be taken again with back() after each
// push to its array.
struct TWriter {
  bool open = false;
  std::string fileName;
  json document;
  json* floor = nullptr;
  json* wall = nullptr;
  json* element = nullptr;
  // Null means no callback is set; WriteAttribute then stores 0 as the attribute's integer.
  abi::THliAttributeCallback* attributeCallback = nullptr;
  // Columns taken on the current floor, all shapes counted together; AddColumn numbers from it.
  std::int32_t columns = 0;
};
TWriter& W() {
  static TWriter w;
  return w;
}

// Strings have to pass through here before entering the document: dump() throws on text that is
// not valid UTF-8.
std::string Text(const std::uint8_t* at) { return abi::HliTextToUtf8(abi::GetText(at)); }
double D(const std::uint8_t* r, int at) { return abi::GetDouble(r + at); }
std::int32_t I(const std::uint8_t* r, int at) { return abi::GetInt(r + at); }
// Three consecutive 8-byte doubles, at offsets at, at + 8 and at + 16.
json Point(const std::uint8_t* r, int at) { return json::array({D(r, at), D(r, at + 8), D(r, at + 16)}); }

// Gives the current floor's array under key, creating it on first use, so a floor without roofs
// has no "roofs" key at all. It dereferences the floor pointer unchecked; callers test it for null
// first.
json& FloorObjects(const char* key) {
  json& floor = *W().floor;
  if (!floor.contains(key)) floor[key] = json::array();
  return floor[key];
}

// Fields shared by the four column shapes; the caller adds its own sizes and passes the result to
// AddColumn. The "number" set here is only provisional, as AddColumn replaces it.
json ColumnBase(const std::uint8_t* r, const char* kind) {
  return json{{"kind", kind},
              {"floor", I(r, abi::kFloorNumber)},
              {"second", I(r, abi::kSecondNumber)},
              {"name", Text(r + abi::kObjectName)},
              {"number", I(r, abi::kColumnNumber)},
              {"point", Point(r, abi::kColumnPoint)},
              {"top", D(r, abi::kColumnTop)},
              {"values", json::array({I(r, abi::kColumnTail), I(r, abi::kColumnTail + 4), I(r, abi::kColumnTail + 8)})}};
}

// Overwrites the record's number with a running one per floor: a rectangle followed by a circle
// become 1 and 2. The check comes before the increment, so a refused column uses up no number.
std::int32_t AddColumn(json column) {
  if (!W().open || W().floor == nullptr) return 0;
  column["number"] = ++W().columns;
  FloorObjects("columns").push_back(std::move(column));
  return 1;
}

json Edge(const std::uint8_t* r) {
  return json{{"name", Text(r + abi::kObjectName)},
              {"start", Point(r, abi::kEdgeStart)},
              {"end", Point(r, abi::kEdgeEnd)},
              {"angle", D(r, abi::kEdgeAngle)}};
}

// The roof and surface being written, for the edges and openings that follow them.
json* roofNow = nullptr;
json* surfaceNow = nullptr;
json* openingNow = nullptr;

}  // namespace

// Starts an empty document and returns 1, or 0 for a null or empty name or a file that can't be
// created. An existing file of that name is emptied at once, and a document still open is dropped
// unwritten.
KV_EXPORT std::int32_t HLI_Open(const char* fileName) {
  TWriter& w = W();
  if (fileName == nullptr || *fileName == 0) return 0;
  // The file is made here, so a folder that refuses it is told before anything is gathered.
  std::ofstream probe(fileName, std::ios::binary | std::ios::trunc);
  if (!probe) return 0;
  // Resets the callback and the column count too, so an attribute callback set before HLI_Open is
  // lost.
  w = TWriter();
  w.open = true;
  w.fileName = fileName;
  w.document = json{{"format", "HLI"}, {"version", 1}, {"floors", json::array()}};
  // These three live outside TWriter, so the assignment above does not clear them; left alone they
  // would point into the discarded document.
  roofNow = surfaceNow = openingNow = nullptr;
  return 1;
}

KV_EXPORT std::int32_t WriteHeader(const std::uint8_t* r) {
  if (!W().open) return 0;
  // Assigned by key, so a second header replaces the first. The default json object sorts its
  // keys, so the order of calls and of fields here does not show in the file.
  W().document["header"] = json{{"program", Text(r + abi::kHeaderName)},
                                {"unit", I(r, abi::kHeaderUnit)},
                                {"angle", I(r, abi::kHeaderAngle)},
                                {"third", I(r, abi::kHeaderThird)}};
  return 1;
}

KV_EXPORT std::int32_t WriteProject(const std::uint8_t* r) {
  if (!W().open) return 0;
  json info = json::array();
  // Slots of kTextSize bytes laid end to end. Empty ones are kept, so an entry's index in "info"
  // stays its slot number.
  for (int i = 0; i < abi::kProjectInfoCount; ++i) info.push_back(Text(r + abi::kProjectInfo + abi::kTextSize * i));
  json dates = json::array();
  for (int d = 0; d < 2; ++d) {
    // A date is three 4-byte integers, 12 bytes in all: the second one is read at kProjectDates +
    // 12, + 16 and + 20.
    const int at = abi::kProjectDates + 12 * d;
    dates.push_back(json::array({I(r, at), I(r, at + 4), I(r, at + 8)}));
  }
  W().document["project"] = json{{"name", Text(r + abi::kProjectName)},
                                 {"number", Text(r + abi::kProjectNumber)},
                                 {"info", info},
                                 {"dates", dates},
                                 {"user", Text(r + abi::kProjectUser)}};
  return 1;
}

KV_EXPORT std::int32_t WriteFloor(const std::uint8_t* r) {
  TWriter& w = W();
  if (!w.open) return 0;
  w.document["floors"].push_back(json{{"number", I(r, abi::kFloorNumber)},
                                      {"second", I(r, abi::kSecondNumber)},
                                      {"height", D(r, abi::kFloorHeight)},
                                      {"flag", I(r, abi::kFloorFlag)},
                                      {"name", Text(r + abi::kFloorName)},
                                      {"walls", json::array()}});
  // Taken after the push, which may have moved the earlier floors.
  w.floor = &w.document["floors"].back();
  // The wall and element belong to the previous floor; cleared, they make WriteElement and
  // WriteAttribute return 0 until this floor has a wall and an element of its own.
  w.wall = w.element = nullptr;
  w.columns = 0;
  return 1;
}

// Appends to the current floor and becomes the parent of the elements that follow. "openings" is
// the record's own figure and is not compared with the elements that arrive.
KV_EXPORT std::int32_t WriteWall(const std::uint8_t* r) {
  TWriter& w = W();
  if (!w.open || w.floor == nullptr) return 0;
  (*w.floor)["walls"].push_back(json{{"floor", I(r, abi::kFloorNumber)},
                                     {"second", I(r, abi::kSecondNumber)},
                                     {"name", Text(r + abi::kObjectName)},
                                     {"number", I(r, abi::kWallNumber)},
                                     {"start", Point(r, abi::kWallStart)},
                                     {"end", Point(r, abi::kWallEnd)},
                                     {"width", D(r, abi::kWallWidth)},
                                     {"height", D(r, abi::kWallHeight)},
                                     {"kind", I(r, abi::kWallKind)},
                                     {"axisOffset", D(r, abi::kWallAxisOffset)},
                                     {"roofFlag", I(r, abi::kWallRoofFlag)},
                                     {"openings", I(r, abi::kWallOpenings)},
                                     {"value352", I(r, abi::kWallValue352)},
                                     {"group", I(r, abi::kWallGroup)},
                                     {"value360", I(r, abi::kWallValue360)},
                                     {"elements", json::array()}});
  w.wall = &(*w.floor)["walls"].back();
  // Without this, an attribute written before the new wall's first element would land on an
  // element of the previous wall.
  w.element = nullptr;
  return 1;
}

// Goes under the wall written last, whatever wall number the record holds; that number is merely
// stored as "wall". The new element then receives the attributes that follow.
KV_EXPORT std::int32_t WriteElement(const std::uint8_t* r) {
  TWriter& w = W();
  if (!w.open || w.wall == nullptr) return 0;
  (*w.wall)["elements"].push_back(json{{"floor", I(r, abi::kFloorNumber)},
                                       {"second", I(r, abi::kSecondNumber)},
                                       {"name", Text(r + abi::kObjectName)},
                                       {"number", I(r, abi::kElementNumber)},
                                       {"type", I(r, abi::kElementType)},
                                       {"wall", I(r, abi::kElementWall)},
                                       {"start", D(r, abi::kElementStart)},
                                       {"sill", D(r, abi::kElementSill)},
                                       {"placement1", I(r, abi::kElementPlacement1)},
                                       {"depth", D(r, abi::kElementDepth)},
                                       {"placement", I(r, abi::kElementPlacement)},
                                       {"width", D(r, abi::kElementWidth)},
                                       {"height", D(r, abi::kElementHeight)},
                                       {"value5388", I(r, abi::kElementValue5388)},
                                       {"swing", I(r, abi::kElementSwing)},
                                       {"attributes", json::array()}});
  w.element = &(*w.wall)["elements"].back();
  return 1;
}

KV_EXPORT std::int32_t Write2DLine(const std::uint8_t* r) {
  if (!W().open || W().floor == nullptr) return 0;
  // Plan lines have two coordinates, 8 bytes apart, so Point, which reads three, does not fit
  // here.
  FloorObjects("lines").push_back(json{{"layer", I(r, abi::kLineLayer)},
                                       {"start", json::array({D(r, abi::kLineStart), D(r, abi::kLineStart + 8)})},
                                       {"end", json::array({D(r, abi::kLineEnd), D(r, abi::kLineEnd + 8)})},
                                       {"colour", I(r, abi::kLineColour)}});
  return 1;
}

KV_EXPORT std::int32_t Write2DText(const std::uint8_t* r) {
  if (!W().open || W().floor == nullptr) return 0;
  FloorObjects("texts").push_back(
      json{{"layer", I(r, abi::kTextLayer)},
           {"text", Text(r + abi::kTextValue)},
           {"position", json::array({D(r, abi::kTextPosition), D(r, abi::kTextPosition + 8)})}});
  return 1;
}

// The records carry the program's running names already; the name callbacks are kept for writers
// that number the objects themselves.
KV_EXPORT std::int32_t WriteRoof(const std::uint8_t* r, abi::THliNameCallback*) {
  TWriter& w = W();
  if (!w.open || w.floor == nullptr) return 0;
  FloorObjects("roofs").push_back(json{{"floor", I(r, abi::kFloorNumber)},
                                       {"second", I(r, abi::kSecondNumber)},
                                       {"name", Text(r + abi::kObjectName)},
                                       {"surfaces", json::array()}});
  roofNow = &(*w.floor)["roofs"].back();
  // Edges and openings are refused from here until the new roof gets a surface.
  surfaceNow = openingNow = nullptr;
  return 1;
}

KV_EXPORT std::int32_t WriteRoofSurface(const std::uint8_t* r, abi::THliNameCallback*, abi::THliNameCallback*) {
  if (!W().open || roofNow == nullptr) return 0;
  json& surfaces = (*roofNow)["surfaces"];
  json surface{{"kind", I(r, abi::kSurfaceKind)},
               {"name", Text(r + abi::kObjectName)},
               {"thickness", D(r, abi::kSurfaceThickness)},
               {"direction", D(r, abi::kSurfaceDirection)},
               {"edges", json::array()},
               {"openings", json::array()}};
  surfaces.push_back(std::move(surface));
  // The surface was moved into the array, so the pointer must go to the stored entry and not to
  // the emptied local.
  surfaceNow = &surfaces.back();
  // Sends the next edges to the new surface instead of the previous surface's opening.
  openingNow = nullptr;
  return 1;
}

KV_EXPORT std::int32_t WriteRoofOpening(const std::uint8_t* r) {
  if (!W().open || surfaceNow == nullptr) return 0;
  (*surfaceNow)["openings"].push_back(json{{"kind", I(r, abi::kOpeningKind)},
                                           {"name", Text(r + abi::kObjectName)},
                                           {"thickness", D(r, abi::kOpeningThickness)},
                                           {"edges", json::array()}});
  openingNow = &(*surfaceNow)["openings"].back();
  return 1;
}

KV_EXPORT std::int32_t WriteRoofEdge(const std::uint8_t* r) {
  if (!W().open || surfaceNow == nullptr) return 0;
  // An edge goes to the latest opening, if the surface has one, otherwise to the surface. A
  // surface's own edges must therefore precede its openings: surface, 4 edges, opening, 3 edges
  // gives 4 on the surface and 3 on the opening.
  json& target = openingNow != nullptr ? *openingNow : *surfaceNow;
  target["edges"].push_back(Edge(r));
  return 1;
}

// Like the other column writers, it reads the record before AddColumn checks for an open document
// and a floor, so r must be readable even when the answer is 0.
KV_EXPORT std::int32_t WriteColumnSquare(const std::uint8_t* r) {
  json c = ColumnBase(r, "rectangle");
  c["angle"] = D(r, abi::kColumnAngle);
  c["width"] = D(r, abi::kColumnSize1);
  c["depth"] = D(r, abi::kColumnSize2);
  return AddColumn(std::move(c));
}

KV_EXPORT std::int32_t WriteColumnCircle(const std::uint8_t* r) {
  json c = ColumnBase(r, "circle");
  c["radius"] = D(r, abi::kColumnSize1);
  return AddColumn(std::move(c));
}

KV_EXPORT std::int32_t WriteColumnArc(const std::uint8_t* r) {
  json c = ColumnBase(r, "oval");
  c["angle"] = D(r, abi::kColumnAngle);
  c["length"] = D(r, abi::kColumnSize1);
  c["radius"] = D(r, abi::kColumnSize2);
  return AddColumn(std::move(c));
}

KV_EXPORT std::int32_t WriteColumnPolygon(const std::uint8_t* r) {
  // Counts single coordinates, two to a point: 8 means 4 points, read at byte offsets 0, 16, 32
  // and 48 from kColumnPairs, with the second coordinate 8 bytes further on. Zero passes and gives
  // an empty "points" array.
  const std::int32_t values = I(r, abi::kColumnValueCount);
  // The count is the program's: a record claiming more pairs than it holds is refused.
  if (values < 0 || values > 2 * abi::kColumnMaxPairs || values % 2 != 0) return 0;
  json c = ColumnBase(r, "polygon");
  c.erase("values");
  json points = json::array();
  for (int i = 0; i < values / 2; ++i)
    points.push_back(json::array({D(r, abi::kColumnPairs + 16 * i), D(r, abi::kColumnPairs + 16 * i + 8)}));
  c["points"] = std::move(points);
  c["angle"] = D(r, abi::kColumnPolygonAngle);
  return AddColumn(std::move(c));
}

// The callback is stored even when the answer is 0; 1 needs both a non-null callback and an open
// document.
KV_EXPORT std::int32_t SetAttribCallBack(std::int32_t, abi::THliAttributeCallback* callback) {
  W().attributeCallback = callback;
  return callback != nullptr && W().open ? 1 : 0;
}

KV_EXPORT std::int32_t WriteAttribute(const std::uint8_t* r) {
  TWriter& w = W();
  if (!w.open || w.element == nullptr) return 0;
  // The callback receives the same record and its result is stored as "int", beside the name and
  // value texts read here.
  const std::int32_t value = w.attributeCallback != nullptr ? w.attributeCallback(r) : 0;
  (*w.element)["attributes"].push_back(
      json{{"name", Text(r + abi::kAttributeName)}, {"value", Text(r + abi::kAttributeValue)}, {"int", value}});
  return 1;
}

// Only drops the callback. The current element stays, so later attributes are still accepted, with
// 0 as their integer.
KV_EXPORT std::int32_t EndAttributeWriting() {
  W().attributeCallback = nullptr;
  return 1;
}

// Adds nothing to the document; its 1 is the value HLI_Close looks for in footerResult.
KV_EXPORT std::int32_t WriteFooter() { return W().open ? 1 : 0; }

// Writes the document, indented by one space per level, and ends the session. A footerResult other
// than 1 makes the answer 0 but does not stop the file from being written.
KV_EXPORT std::int32_t HLI_Close(std::int32_t footerResult) {
  TWriter& w = W();
  if (!w.open) return 0;
  // Cleared before the file is opened, so even after a failure here further records are refused
  // until the next HLI_Open.
  w.open = false;
  std::ofstream out(w.fileName, std::ios::binary | std::ios::trunc);
  if (!out) return 0;
  out << w.document.dump(1) << '\n';
  w.document = json();
  // The tree these pointed into has just been released.
  w.floor = w.wall = w.element = nullptr;
  roofNow = surfaceNow = openingNow = nullptr;
  return out.good() && footerResult == 1 ? 1 : 0;
}
