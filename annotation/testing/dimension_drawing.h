#pragma once
// A new drawing's dimension settings on the annotation harness, one drawing unit per pixel from
// the origin, with the undo journals open: for the dimensions that are stored as ordinary lines,
// arcs and texts. Entities are added to the current layer and read back by type.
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
    DrawingSettings().SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~TDimensionDrawing() override { CloseUndoJournals(); }

  TDrawingSettings& S() { return DrawingSettings(); }
  void Key(int n) { h.Key(FunctionKeyCode(n)); }

  TEntityRecord Add(TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), S().CurrentLayer()));
    CloseLayerGroup(S().CurrentLayer());
    return r;
  }
  TEntityRecord Line(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = MakeVec(x1, y1, 0);
    r.pt2 = MakeVec(x2, y2, 0);
    return Add(r);
  }
  TEntityRecord Circle(float x, float y, float radius) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::circle);
    r.Center = MakeVec(x, y, 0);
    r.Radius = radius;
    return Add(r);
  }
  TEntityRecord Arc(float x, float y, float radius, float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = MakeVec(x, y, 0);
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r);
  }

  std::vector<TEntityRecord> Entities() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(S().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  // The entities of the type stored after the first `skip` of the layer.
  std::vector<TEntityRecord> Of(TEntityType type, std::size_t skip = 0) {
    std::vector<TEntityRecord> out;
    const std::vector<TEntityRecord> all = Entities();
    for (std::size_t i = skip; i < all.size(); ++i)
      if (all[i].type == type) out.push_back(all[i]);
    return out;
  }

  TAnnotationHarness h;
};

}  // namespace kv::testing
