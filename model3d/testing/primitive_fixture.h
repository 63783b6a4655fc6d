#pragma once
// The 3D primitive commands on a new drawing through the engine harness: the four modes, the
// real arc construction (1037) and coordinate input (1043), a recording stand-in for the 3D view
// definition (1001) and fakes of the view matrices, the undo buttons and the entity drawing.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/constructions/arc_input.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"
#include "shell/tool_windows/shell_modes.h"

namespace kv::testing {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

class TPrimitiveFixture : public TConstructionFixture {
 protected:
  TPrimitiveFixture() { FreshDrawing(); }
  ~TPrimitiveFixture() override { fakes_.reset(); }

  void FreshDrawing() {
    fakes_.reset();
    Fresh();
    fakes_.emplace();
    RegisterPrimitiveModes();
    RegisterArcInputModes();
    RegisterShellModes();
    viewDefinitions = 0;
    RegisterMode(1001, DefineMode<char, void>([this](char&) { return ++viewDefinitions, kModeLeave; },
                                              [](char&) { return kModeLeave; }));
    TDrawingSettings& d = DrawingSettings();
    d.SetDefaultBase(100);
    d.SetDefaultHeight(3072);
    d.SetRubberBandOn(true);
  }

  // A view of kind 1 whose matrix (the one in use and the parallel one) turns about z by the angle
  // and lifts by 500.
  void TurnedView(float angle, bool singular = false) {
    ViewState().SetViewKind(1);
    TViewMatrices& m = fakes_->view.matrices;
    m.effective = MakeRotation(2, angle);
    TranslateMatrix(m.effective, 0, 0, 500);
    if (singular) {
      for (int i = 8; i < 11; ++i) m.effective.m[i] = 0;
      m.parallel = m.effective;
      SetIdentity(m.inverse);
    } else {
      m.parallel = m.effective;
      ASSERT_TRUE(InvertMatrix(m.effective, m.inverse));
    }
  }
  const TMat4& Inverse() { return fakes_->view.matrices.inverse; }
  const TMat4& ViewMatrix() { return fakes_->view.matrices.effective; }
  // What was drawn and erased: "draw 8/0", "erase 22/3" (type and number).
  const std::vector<std::string>& DrawCalls() { return fakes_->edit.calls; }

  std::vector<TEntityRecord> Stored(TEntityType type) {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == type) out.push_back(r);
    return out;
  }
  // The label of the last undo step ("{n}" of its message).
  std::string LastUndoHint() {
    const std::vector<std::string>& calls = fakes_->undo.calls;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind("undo hint ", 0) == 0) return *it;
    return "";
  }
  bool InfoShown(std::int16_t message) { return Shown(message) > 0; }
  void Play(std::initializer_list<TVec3> points) { Points(points); }

  int viewDefinitions = 0;

 private:
  struct TFakes {
    FakeViewDisplay view;
    FakeUndoShell undo;
    FakeEditDisplay edit;
  };
  std::optional<TFakes> fakes_;
};

inline void ExpectNear(const TVec3& got, const TVec3& want, const std::string& what, double tol = 1e-2) {
  EXPECT_NEAR(got.x, want.x, tol) << what << " x";
  EXPECT_NEAR(got.y, want.y, tol) << what << " y";
  EXPECT_NEAR(got.z, want.z, tol) << what << " z";
}

}  // namespace kv::testing
