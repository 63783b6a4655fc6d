#pragma once
// A new drawing for the tests of the dimension commands: the annotation harness with a new drawing's
// dimension settings in the ROMAN vector font, no automatic line increment, undo journals open, one
// drawing unit per pixel from the origin; helpers that add entities and read a layer back.
#include <gtest/gtest.h>

#include <vector>

#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "foundation/modes/function_keys.h"

namespace kv::testing {

class TDimensionDrawing : public ::testing::Test {
 protected:
  TDimensionDrawing() {
    UseNewDrawingSettings();
    InitUndoJournals();
    ClearUndoJournals();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    d.SetFlag(settings_at::kDimBaselineAuto, false);
    d.SetReal(settings_at::kDimTextSize, 8);
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~TDimensionDrawing() override { CloseUndoJournals(); }

 public:
  static TDrawingSettings& S() { return DrawingSettings(); }
  static TVec3 V(float x, float y) { return MakeVec(x, y, 0); }
  void Key(int n) { h.Key(FunctionKeyCode(n)); }

  std::vector<TEntityRecord> Entities(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(layer)) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  std::vector<TEntityRecord> Entities() { return Entities(S().CurrentLayer()); }
  int Count(TEntityType type, TEntityAddress layer) {
    int n = 0;
    for (const TEntityRecord& r : Entities(layer)) n += r.type == type;
    return n;
  }
  int Count(TEntityType type) { return Count(type, S().CurrentLayer()); }

  // Stored on the layer (the current one by default), outside any undo step.
  TEntityRecord Add(TEntityRecord r, TEntityAddress layer = {}) {
    if (IsNilAddress(layer)) layer = S().CurrentLayer();
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    return r;
  }
  TEntityRecord AddLine(TVec3 a, TVec3 b, TEntityAddress layer = {}) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r, layer);
  }

  TAnnotationHarness h;
};

}  // namespace kv::testing
