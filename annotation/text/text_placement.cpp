#include "annotation/text/text_placement.h"

#include "annotation/text/text_entry.h"
#include "commands2d/ports/annotation.h"

namespace kv {
namespace {
namespace text_placement {

// Each placed value stands alone: it is the first line of its own block, aligned at its point.
class TEntryTextPlacement final : public TTextPlacementPort {
 public:
  bool PlaceText(const TShortString& text, const TVec3& at) override {
    TNewText t;
    t.text = text;
    t.position = at;
    t.firstLine = true;
    TTextAnchor anchor;
    return CreateTextEntity(t, anchor);
  }
};

}  // namespace text_placement
}  // namespace

void InstallTextPlacement() {
  static text_placement::TEntryTextPlacement placement;
  InstallTextPlacementPort(&placement);
}

}  // namespace kv
