#pragma once
// The solid operations command (mode 1101): the difference, intersection or union of two solids,
// and the volume, surface area and centre of gravity of a polygon solid. The geometry is done by
// the solid modeller program (drivers/vure), which the command starts with a parameter file in a
// fresh private folder and waits for; its result, a layer file, is read into a temporary layer
// and merged into solid A's layer, and the two input solids go to the scratch layer.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kSolidOperationsMode = 1101;
// The global command that calls the mode.
inline constexpr std::int16_t kSolidOperationsCommand = 9006;
// Polygons of a polygon solid carry this in user0.
inline constexpr std::int16_t kSolidPolygonMark = 101;
// The selection set that holds the inputs moved to the scratch layer and the last result.
inline constexpr int kSolidOperationSet = 15;
// The selection set of the polygons to mark or unmark.
inline constexpr int kSolidMarkSet = 10;

// 0 when the entity may take part in an operation, else the info message that says why not.
std::int16_t SolidRefusal(const TEntityRecord& entity);

// What the parameter file holds.
struct TSolidParameters {
  std::string drawingFile;
  TEntityAddress solidA, solidB;
  std::int16_t operation = 1;
  std::string resultName;
  std::int16_t precision = 1;
  float length = 0;  // drawing units
  std::string workFile;
  std::int16_t consoleOption = 0;
  std::int16_t epsilon = 5;
  double smallestBox = 0, largestBox = 0;
};
// The fourteen lines, each ended by CR LF; reals as short texts of at most six significant digits.
std::string FormatSolidParameters(const TSolidParameters& p);

// The smallest and largest box size over the solids: per entity, or per polygon of a polygon
// solid, the largest edge of its extents.
void SolidBoxSizes(const TEntityRecord& a, const TEntityRecord& b, double& smallest, double& largest);

// The message of a modeller exit code (2 to 15); 0 for success (0), and 2478 for any other.
std::int16_t ModellerExitMessage(int code);

// The modeller the command starts; empty (the default) is vure in the program's module folder. A
// seam for the tests, which start scripted stand-ins.
void SetSolidModellerProgram(std::string_view program);

void RegisterSolidOperationsMode();

}  // namespace kv
