#pragma once
// The annotation services installed with the fonts as a home seeded from data/ has them: the
// shipped message texts (a font file's signature among them), the font folder of data/, and ROMAN
// loaded as font 0.
#include <cstdlib>
#include <string>

#include "annotation/annotation_services.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/shipped_messages.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"

namespace kv::testing {

inline void UseShippedFonts() {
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

}  // namespace kv::testing
