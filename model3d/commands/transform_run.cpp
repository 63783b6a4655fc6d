/*
 * Builds the matrices of the 3D transforms and applies them to a selection. A matrix made for a
 * picked vector, centre or line is carried from the coordinates of the saved view into the model
 * by conjugation, and the finished matrices go to Run3DTransform in a job. That run changes each
 * spatial entity in place with the first matrix, or adds one copy for each matrix, between the
 * opening and the closing of a single undo step. The mirror line is shared through the view state:
 * building a mirror matrix stores it, and HasMirrorLine repairs it and reads it back.
 */
#include "model3d/commands/transform_run.h"

#include <cmath>

#include "database/access/entity_access.h"
#include "database/drawing/settings_repair.h"
#include "database/drawing/view_state.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/selection/selection_run.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_messages.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
namespace transform_run {

constexpr float kLineApart = 1e-6f;

std::int16_t ReportCode(TTransform3DKind kind) {
  switch (kind) {
    case TTransform3DKind::move: return 96;
    case TTransform3DKind::copy: return 97;
    case TTransform3DKind::rotate: return 99;
    case TTransform3DKind::enlarge: return 137;
    default: return 28;
  }
}

std::int16_t Label(TTransform3DKind kind) {
  switch (kind) {
    case TTransform3DKind::move: return kMove3DLabel;
    case TTransform3DKind::copy: return kCopy3DLabel;
    case TTransform3DKind::rotate: return kRotate3DLabel;
    case TTransform3DKind::enlarge: return kEnlarge3DLabel;
    default: return kMirror3DLabel;
  }
}

// The enlarge leaves a hatch's header as it was: the pattern keeps its size about the new outline.
void Apply(TEntityRecord& r, const TMat4& m, TTransform3DKind kind) {
  // An enlarged hatched entity is transformed with its flag lowered, so that it is treated as one
  // without a hatch. The flag is raised again afterwards and the record then written with
  // UpdateEntity.
  if (kind != TTransform3DKind::enlarge || !r.hatched) {
    TransformEntity(r, m, true, true);
    return;
  }
  r.hatched = false;
  TransformEntity(r, m, false, true);
  r.hatched = true;
  UpdateEntity(r);
}

}  // namespace transform_run
}  // namespace

TSavedView SaveCurrentView(bool parallel) {
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  return TSavedView{ViewState().ViewKind(), parallel ? matrices.parallel : matrices.effective};
}

void ConjugateInView(TMat4& m, const TSavedView& view, std::int16_t kind) {
  // The kind passed in decides, not the one saved in the view, so a caller can leave a matrix in
  // model coordinates.
  if (IsProjectedView(kind)) ConjugateWithView(m, view.matrix);
}

void ShowMessageAndLength(std::int16_t message, float length) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  AppendLength(text, kShortStringMax, length);
  ShowInfoText(text.View());
}

void ConjugateWithView(TMat4& m, const TMat4& view) {
  TMat4 inverse;
  if (!InvertMatrix(view, inverse)) return;
  // A point is taken into the view, through m and back again. The product is built in r, since m
  // is still needed as a factor.
  TMat4 r = view;
  PostMulMatrix(r, m);
  PostMulMatrix(r, inverse);
  m = r;
}

std::vector<TMat4> ArrayMatrices(const TVec3& d, int nx, int ny, int nz, const TMat4* view) {
  std::vector<TMat4> out;
  for (int a = 0; a < nx; ++a) {
    for (int i = 0; i < ny; ++i) {
      for (int j = 0; j < nz; ++j) {
        // This is the source's own place. Counts of 3, 1 and 2 therefore give 5 matrices, and
        // counts of 1, 1 and 1 give none.
        if (a == 0 && i == 0 && j == 0) continue;
        TMat4 m = MakeTranslation(static_cast<float>(a * double{d.x}), static_cast<float>(i * double{d.y}),
                                  static_cast<float>(j * double{d.z}));
        if (view != nullptr) ConjugateWithView(m, *view);
        out.push_back(m);
      }
    }
  }
  return out;
}

std::int32_t Run3DTransform(const TEntityFilter& selection, const TTransform3DRun& job) {
  using namespace transform_run;
  const bool copy = job.copy || job.kind == TTransform3DKind::copy;
  TEntityFilter filter = selection;
  SetFilterStopAtLayerEnd(filter);
  // A plain copy may read from locked layers because it leaves the source alone. A move or
  // rotation that makes copies is still held to editable entities.
  if (job.kind != TTransform3DKind::copy) SetFilterEditableOnly(filter);

  BeginUndoStep();
  CloseAllLayerGroups();
  TSelectionRunOptions options;
  options.copy = copy;
  options.stopOnRefused = true;
  TSelectionRun run(options);
  TEditDisplayPort& display = EditDisplayPort();
  std::int32_t count = 0;
  TEntityType lastType = TEntityType::none;
  std::int32_t lastNumber = 0;
  bool refused = false;
  run.Run(filter, [&](TEntityRecord& r) {
    // An enlarge ends at the first entity that is not spatial; the other kinds pass over it and go
    // on.
    if (!IsSpatialType(r.type)) return job.kind == TTransform3DKind::enlarge ? TRunStep::kStop : TRunStep::kPassed;
    if (job.matrices.empty()) return TRunStep::kStop;
    if (!copy) {
      // The erasing has to come before Apply, while the record still holds the old shape.
      display.DrawEntity(r, kDrawErase);
      run.Changing(r);
      Apply(r, job.matrices.front(), job.kind);
      display.DrawEntity(r, kDrawDraw);
      ++count;
      lastType = r.type;
      return TRunStep::kDone;
    }
    // A copy goes to the entity's own layer while it may be edited, else to the current one.
    const bool toCurrent = !IsLayerEditableFor(r.layer);
    for (std::size_t k = 0; k < job.matrices.size(); ++k) {
      TEntityRecord c;
      if (!AddEntityWithChildren(r, c, toCurrent, true)) {
        // Returns before the count is raised, so this entity is not counted even if some of its
        // copies were made.
        refused = true;
        return TRunStep::kRefused;
      }
      Apply(c, job.matrices[k], job.kind);
      // lastNumber lives outside the lambda and so carries over from one copied entity to the
      // next.
      RenumberCopiedEntity(r, c, lastNumber);
      run.Copied(c);
      display.DrawEntity(c, kDrawDraw);
      // An array polls the break after every copy; the last copy's poll is the run's own.
      if (k + 1 < job.matrices.size() && BreakPort().CheckBreak() != kBreakNone) {
        ++count;
        lastType = r.type;
        return TRunStep::kStop;
      }
    }
    ++count;
    lastType = r.type;
    return TRunStep::kDone;
  });
  CloseAllLayerGroups();
  EndUndoStep(Label(job.kind));
  // A refused copy has said so (ReportEntityNotStored); its message stays on the info line.
  if (!refused) {
    if (count == 1)
      ReportEntityError(ReportCode(job.kind), lastType);
    else
      ShowCountInfo(count);
  }
  return count;
}

TMat4 BuildMirror3DMatrix(const TVec3& p1, const TVec3& p2) {
  TViewState& v = ViewState();
  v.SetMirrorLine(0, p1.x);
  v.SetMirrorLine(1, p1.y);
  v.SetMirrorLine(2, p2.x);
  v.SetMirrorLine(3, p2.y);
  // The line is turned onto the x axis, y is negated, and the turn is undone. For a line from (0,
  // 0) to (0, 10) the angle is 90 degrees, and (3, 5) goes to (5, -3), (5, 3) and then (-3, 5). z
  // keeps its value.
  const float a = static_cast<float>(std::atan2(double{p2.y} - p1.y, double{p2.x} - p1.x));
  TMat4 m = MakeTranslation(-p1.x, -p1.y, -p1.z);
  RotateMatrix(m, 2, -a);
  ScaleMatrix(m, 1, -1, 1);
  RotateMatrix(m, 2, a);
  TranslateMatrix(m, p1.x, p1.y, p1.z);
  return m;
}

bool HasMirrorLine(TVec3& p1, TVec3& p2) {
  TViewState& v = ViewState();
  float values[4];
  for (int i = 0; i < 4; ++i) {
    values[i] = v.MirrorLine(i);
    ClampCoordinateValue(values[i]);
    v.SetMirrorLine(i, values[i]);
  }
  // When the points coincide, p1 and p2 are left untouched, but the repaired values have been
  // stored already.
  if (std::fabs(values[0] - values[2]) + std::fabs(values[1] - values[3]) < transform_run::kLineApart) return false;
  p1 = MakeVec(values[0], values[1], 0);
  p2 = MakeVec(values[2], values[3], 0);
  return true;
}

}  // namespace kv
