#pragma once
// The modeller's parameter file: fourteen text lines, each ended by CR LF (a bare LF is taken too),
// written by the solid operations command.
//  1 drawing file; 2, 3 solid A's address, low and high 16 bits; 4, 5 solid B's; 6 operation (1 to
//  3, or 11 for the measures); 7 result file; 8 precision (1 to 4); 9 the longest chord of a curved
//  edge in metres; 10 the work file; 11 console option; 12 epsilon (1 to 5); 13, 14 the smallest
//  and largest box size over both solids.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::vure {

struct TVureRequest {
  std::string drawingFile;
  std::uint32_t addressA = 0;
  std::uint32_t addressB = 0;
  int operation = 0;
  std::string resultFile;
  int precision = 1;
  double chordLength = 0.1;  // metres
  std::string workFile;
  int consoleOption = 0;
  int epsilon = 5;
  double smallestBox = 0;
  double largestBox = 0;
};

// kExitDone with the request filled, kExitParameterShort for a missing line, kExitParameterValue for
// a line that is no value in range (an empty name, a number with trailing text, a count out of
// range, a length that is not a positive finite number).
int ParseVureParameters(std::string_view text, TVureRequest& request);
// The file read whole (at most 64 KiB, more is refused as kExitParameterValue) and parsed;
// kExitParameterMissing when it cannot be read.
int ReadVureParameters(const std::string& fileName, TVureRequest& request);

}  // namespace kv::vure
