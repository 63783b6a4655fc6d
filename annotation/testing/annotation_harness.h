#pragma once
// The display harness with the services of text, fonts and dimensioning installed and the shipped
// ROMAN font loaded as font 0 (from data/, as a home seeded from it has it): commands run by the
// engine draw texts and dimensions in their fonts onto the headless drawing window. Messages answer
// with their shipped texts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "annotation/annotation_services.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/shipped_messages.h"
#include "database/store/record_store.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"

namespace kv::testing {

class TAnnotationHarness : public TDisplayHarness {
 public:
  explicit TAnnotationHarness(std::int32_t width = 640, std::int32_t height = 480, int layerCount = 2,
                              bool displayList = false)
      : TDisplayHarness(width, height, layerCount, displayList) {
    Hooks().messageText = [texts = ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? "M" + std::to_string(n) + " " : found->second;
    };
    SetConfiguredPath(kFontPathSlot, SourceDir() + "/data/FONT\\");
    if (!CreateSwapStore()) std::abort();
    InstallAnnotationServices();
    ResetVectorFontTable();
    TShortString roman = "ROMAN";
    if (FindVectorFont(roman) != 0 || GetVectorFontCount() != 1) std::abort();
  }
};

}  // namespace kv::testing
