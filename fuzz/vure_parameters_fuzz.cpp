// Feeds any bytes to the solid modeller as its parameter file and checks what must hold: the
// reader ends with a parameter code (2 to 4) and leaves the request untouched, or with a request
// whose every field is in range: names not empty, the operation 1, 2, 3 or 11, precision 1 to 4,
// epsilon 1 to 5, a positive finite chord, and finite box sizes with the smallest not above the
// largest.
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/length_fuzz.cpp
// tells and run build/fuzz/bin/vure_parameters_fuzz on a copy of fuzz/corpus/vure_parameters.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drivers/vure/solid_mesh.h"
#include "drivers/vure/vure_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::vure;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TVureRequest request;
  request.drawingFile = "untouched";
  const int code = ParseVureParameters(text, request);
  if (code != kExitDone) {
    if (code < kExitParameterMissing || code > kExitParameterValue || request.drawingFile != "untouched") std::abort();
    return 0;
  }
  const bool sound = !request.drawingFile.empty() && !request.resultFile.empty() && !request.workFile.empty() &&
                     (request.operation == 1 || request.operation == 2 || request.operation == 3 ||
                      request.operation == 11) &&
                     request.precision >= 1 && request.precision <= 4 && request.epsilon >= 1 &&
                     request.epsilon <= 5 && std::isfinite(request.chordLength) && request.chordLength > 0 &&
                     std::isfinite(request.smallestBox) && std::isfinite(request.largestBox) &&
                     request.smallestBox >= 0 && request.smallestBox <= request.largestBox;
  if (!sound) std::abort();
  return 0;
}
