#pragma once
// The ground of the geometry commands' tests: a new drawing in the engine harness with the offset,
// divide, intersection-point, auxiliary-line and geometry-menu modes, lengths typed in millimetres,
// entities added to the first layer, and the check that a step is one undo step that gives the
// drawing back as it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands2d/geometry/auxiliary_lines.h"
#include "commands2d/geometry/divide_points.h"
#include "commands2d/geometry/geometry_menu.h"
#include "commands2d/geometry/offset_copy.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/length_format.h"

namespace kv::testing {

inline constexpr std::int16_t FKey(int n) { return FunctionKeyCode(n); }

class TGeometryFixture : public TConstructionFixture {
 protected:
  TGeometryFixture() { Fresh(); }

  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterOffsetMode();
    RegisterDividePointModes();
    RegisterAuxiliaryLineMode();
    RegisterGeometryMenuMode();
    DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
    DrawingSettings().SetDefaultBase(0);
    SetCommandsOnAllLayers(false);
    CloseAllLayerGroups();
  }

  // A length in drawing units as the user types it in millimetres.
  static std::string Typed(double units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", units * 0.79375);
    return text;
  }

  TEntityRecord Add(TEntityRecord r, int layer = 0) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[static_cast<std::size_t>(layer)]));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    return r;
  }
  TEntityRecord Line(TVec3 a, TVec3 b, TEntityType type = TEntityType::line, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r, layer);
  }
  TEntityRecord Round(TEntityType type, TVec3 centre, float radius, float start = 0, float end = 0) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.Center = centre;
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r);
  }
  TEntityRecord Ellipse(TVec3 centre, float a, float b, float rotation = 0, float start = 0, float end = 6.2831853f) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::ellipse);
    r.cent = centre;
    r.rads = MakeVec(a, b, 0);
    r.ang1 = start;
    r.ang2 = end;
    r.ang3 = rotation;
    return Add(r);
  }

  std::vector<TEntityRecord> OfType(TEntityType type, int layer = 0) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[static_cast<std::size_t>(layer)])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    }
    return out;
  }

  // How often the message was shown: by the commands on the info line, by the database through
  // the engine's port.
  int Shown(std::int16_t message) {
    const std::string tag = "info " + std::to_string(message), text = "{" + std::to_string(message) + "}";
    const std::vector<std::string> infos = h().InfoTexts();
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag) +
                            std::count(infos.begin(), infos.end(), text));
  }

  // The last undo step carries the label, and undoing it gives the drawing as it was before. A step
  // that changed nothing keeps no label and leaves nothing to undo.
  void ExpectOneUndoStep(const std::string& before, std::int16_t label) {
    const std::string after = DumpDrawing();
    if (DumpDifferences(before, after).empty()) return;
    EXPECT_EQ(LastUndoLabel(), UndoLabelOf(label));
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }

  void Back(int times = 1) {
    for (int i = 0; i < times; ++i) h().Key(kBackKey);
    h().Run();
  }
};

}  // namespace kv::testing
