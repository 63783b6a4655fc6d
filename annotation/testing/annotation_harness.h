#pragma once
// The display harness with the services of text, fonts and dimensioning installed and the shipped
// ROMAN font loaded as font 0 (shipped_fonts.h): commands run by the engine draw texts and
// dimensions in their fonts onto the headless drawing window. Messages answer with their shipped
// texts. The modes of the annotation are registered.
#include <cstdint>

#include "annotation/annotation_modes.h"
#include "annotation/testing/shipped_fonts.h"
#include "display/testing/display_harness.h"

namespace kv::testing {

class TAnnotationHarness : public TDisplayHarness {
 public:
  explicit TAnnotationHarness(std::int32_t width = 640, std::int32_t height = 480, int layerCount = 2,
                              bool displayList = false)
      : TDisplayHarness(width, height, layerCount, displayList) {
    UseShippedFonts();
    RegisterAnnotationModes();
  }
};

}  // namespace kv::testing
