/*
 * Calibrates the tablet in two interactive modes and stores the result in the system variables as
 * a matrix with two reference pairs. Each mode is a chain of steps: a function records the step,
 * starts a request for a touch or a length and returns its result, and the step function continues
 * from there once the answer is in. Touches land in the shared tablet references while
 * calibrationRunning names a slot, so both modes save the references on entry, renew the saved
 * copy after a successful calibration and write it back on leaving. The least squares mode
 * collects pairs in its own state and computes its mapping with FitSimilarity.
 */
#include "commands2d/parameters/digitizer_calibration.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

#include "database/access/screen_world.h"
#include "engine/feedback/cursor.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"

namespace kv {

int FitSimilarity(const float (*target)[2], const float (*source)[2], int n, TSimilarity& p,
                  float (*transformed)[2], float* residuals) {
  // Cleared first, so that each failing return leaves p at zero.
  p = TSimilarity{};
  if (n < 2 || n > kCalibrationPointsMax) return kFitBadCount;
  // Sums of the normal equations for the unknowns a, b, tx, ty, each point giving one equation for
  // X and one for Y. Sources (0,0), (10,0), (0,20) with targets (10,20), (30,20), (10,60) give s =
  // 500, sx = 10, sy = 20 and r = {1500, 0, 50, 100}, solved by a = 2, b = 0, tx = 10, ty = 20.
  double s = 0, sx = 0, sy = 0, r[4] = {};
  for (int i = 0; i < n; ++i) {
    const double x = source[i][0], y = source[i][1], X = target[i][0], Y = target[i][1];
    s += x * x + y * y;
    sx += x;
    sy += y;
    r[0] += x * X + y * Y;
    r[1] += y * X - x * Y;
    r[2] += X;
    r[3] += Y;
  }
  // The a-b entry is 0 because each point adds x·y - y·x there.
  const double N[4][4] = {{s, 0, sx, sy}, {0, s, sy, -sx}, {sx, sy, double(n), 0}, {sy, -sx, 0, double(n)}};
  // N = Uᵀ·U; a matrix that is not positive definite leaves the parameters 0.
  double U[4][4] = {};
  bool decomposed = true;
  for (int i = 0; i < 4 && decomposed; ++i) {
    double sum = 0;
    for (int k = 0; k < i; ++k) sum += U[k][i] * U[k][i];
    // Written as a negation so that a NaN pivot fails too. With all sources at the origin s is 0
    // and the first pivot already stops here; q then stays zero and is reported as kFitDegenerate
    // below.
    if (!(N[i][i] > sum)) {
      decomposed = false;
      break;
    }
    U[i][i] = std::sqrt(N[i][i] - sum);
    for (int j = i + 1; j < 4; ++j) {
      double t = N[i][j];
      for (int k = 0; k < i; ++k) t -= U[k][i] * U[k][j];
      U[i][j] = t / U[i][i];
    }
  }
  double q[4] = {};
  if (decomposed) {
    // p = N⁻¹·r, the inverse taken column by column: Uᵀ·z = e, then U·c = z.
    double inverse[4][4] = {};
    for (int col = 0; col < 4; ++col) {
      double z[4] = {};
      for (int i = 0; i < 4; ++i) {
        double t = i == col ? 1 : 0;
        for (int k = 0; k < i; ++k) t -= U[k][i] * z[k];
        z[i] = t / U[i][i];
      }
      for (int i = 3; i >= 0; --i) {
        double t = z[i];
        for (int k = i + 1; k < 4; ++k) t -= U[i][k] * inverse[k][col];
        inverse[i][col] = t / U[i][i];
      }
    }
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) q[i] += inverse[i][k] * r[k];
  }
  // Single parameters, as the calibration record keeps them.
  for (double& v : q) v = static_cast<float>(v);
  // The negated comparison also catches NaN. p has not been written yet and is still zero.
  if (!(std::fabs(q[0]) + std::fabs(q[1]) + std::fabs(q[2]) + std::fabs(q[3]) >= 0.0001)) return kFitDegenerate;
  p = TSimilarity{q[0], q[1], q[2], q[3]};
  // Images and residuals use the parameters already rounded to float, so they describe the mapping
  // the caller can store, not a more exact one.
  for (int i = 0; i < n; ++i) {
    const double x = source[i][0], y = source[i][1];
    const double X = p.a * x + p.b * y + p.tx, Y = -p.b * x + p.a * y + p.ty;
    if (transformed) {
      transformed[i][0] = static_cast<float>(X);
      transformed[i][1] = static_cast<float>(Y);
    }
    if (residuals) residuals[i] = static_cast<float>(std::hypot(X - target[i][0], Y - target[i][1]));
  }
  return kFitDone;
}

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace digitizer_calibration {

constexpr int kCalibrationMenuNumber = 235;
constexpr int kBackMenuKey = 20;
// Keys 1 to 15 switch the points on and off, so fitting and going back use numbers above them.
constexpr int kFitKey = 19;
// Values of calibrationRunning: none captures no touch, first and second choose the tablet
// reference a touch is written to.
constexpr float kCaptureNone = 0, kCaptureFirst = 1, kCaptureSecond = 2;
// Drawing units in a metre, for the residuals the key hints show.
constexpr double kUnitsPerMetre = 1259.8425;

// The tablet references found at the mode's start (or stored by its last fit): put back when the
// mode ends without a calibration of its own.
struct TKeptReferences {
  std::int32_t first[2];
  std::int32_t second[2];
};

TKeptReferences KeepReferences() {
  const TSystemVariables& sys = Sys();
  return {{sys.tabletReference[0], sys.tabletReference[1]}, {sys.tabletReference2[0], sys.tabletReference2[1]}};
}

// Restores the references alone: the matrix and drawing points are written only when a calibration
// succeeds, so they need no saving.
void PutBackReferences(const TKeptReferences& kept) {
  TSystemVariables& sys = Sys();
  for (int i = 0; i < 2; ++i) {
    sys.tabletReference[i] = kept.first[i];
    sys.tabletReference2[i] = kept.second[i];
  }
}

// Chooses the slot for the next touch and clears the mark of an earlier capture.
void AwaitTouch(float slot) {
  Sys().calibrationRunning = slot;
  Sys().tabletPointCaptured = 0;
}

// The request writes to target after this function has returned, so target and block must be
// members of the mode's state, not locals.
std::int16_t AskLength(float& target, std::int16_t prompt, TLengthRequest& block) {
  target = 0;
  block = TLengthRequest{};
  std::int16_t result = kModeLeave;
  RequestGetLength(&target, prompt, 0, block, result);
  return result;
}

// ---- Two reference points ---------------------------------------------------------------------

enum TTwoPointStep : std::int16_t {
  kTwoLeave = 0,
  kTwoFirstTouch = 1,
  kTwoFirstX = 2,
  kTwoFirstY = 3,
  kTwoSecondTouch = 4,
  kTwoSecondX = 5,
  kTwoSecondY = 6,
};

// Lives across the requests of one run: the typed drawing points, the saved references and the
// request blocks being answered. The touched tablet points are not here; they stay in the system
// variables.
struct TTwoPointState {
  std::int16_t step;
  float x1, y1, x2, y2;
  TKeptReferences kept;
  TPointRequest point;
  TLengthRequest length;
};
// Stops the build when a member that needs a destructor is added.
static_assert(std::is_trivially_destructible_v<TTwoPointState>);

// The step decides both prompt and slot: the first touch goes to tabletReference, the second to
// tabletReference2. The point request is reset so that an old answer is not read again.
std::int16_t AskTouch(TTwoPointState& s, std::int16_t step) {
  s.step = step;
  SetMenuNumber(kCalibrationMenuNumber);
  ClearMenuShowExitKey();
  ShowPromptMessage(step == kTwoFirstTouch ? Msg(568) : Msg(569));
  AwaitTouch(step == kTwoFirstTouch ? kCaptureFirst : kCaptureSecond);
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskTwoPointLength(TTwoPointState& s, std::int16_t step) {
  s.step = step;
  switch (step) {
    case kTwoFirstX: return AskLength(s.x1, Msg(570), s.length);
    case kTwoFirstY: return AskLength(s.y1, Msg(571), s.length);
    case kTwoSecondX: return AskLength(s.x2, Msg(572), s.length);
    default: return AskLength(s.y2, Msg(573), s.length);
  }
}

// Shared by success, refusal and cancelling. After a success s.kept already holds the new
// references, so putting them back changes nothing; otherwise the touches are replaced by the
// references found on entry.
std::int16_t LeaveTwoPoint(TTwoPointState& s) {
  Sys().calibrationRunning = kCaptureNone;
  PutBackReferences(s.kept);
  s.step = kTwoLeave;
  return kModeLeave;
}

// The similarity that carries the tablet vector T1→T2 onto the drawing vector P1→P2, anchored at
// the first pair; refused (info 591) when either vector has no length or they stand at right
// angles by the angle functions' measure.
bool StoreTwoPointCalibration(const TTwoPointState& s) {
  TSystemVariables& sys = Sys();
  // Widened to double before subtracting, so that far apart 32-bit references cannot overflow.
  const double tx = double(sys.tabletReference2[0]) - sys.tabletReference[0];
  const double ty = double(sys.tabletReference2[1]) - sys.tabletReference[1];
  const double dx = double(s.x2) - s.x1, dy = double(s.y2) - s.y1;
  const double tl = std::hypot(tx, ty), dl = std::hypot(dx, dy);
  const double turn = double(AngleOfVector(float(tx), float(ty))) - AngleOfVector(float(dx), float(dy));
  // Both lengths are divisors below, so zero, NaN and infinity are turned away before anything is
  // stored.
  if (std::cos(turn) == 0 || !(tl > 0) || !(dl > 0) || !std::isfinite(tl) || !std::isfinite(dl)) return false;
  const double m = dl / tl;
  // Cosine and sine of the turn from tablet to drawing vector, from their dot and cross products.
  // For T = (200,0) and D = (200,200), m is 1.414 and c and sn are 0.707, so the matrix is {1, -1,
  // 1, 1} and carries (200,0) onto (200,200).
  const double c = (tx * dx + ty * dy) / (tl * dl);
  const double sn = (tx * dy - ty * dx) / (tl * dl);
  const double matrix[4] = {m * c, -m * sn, m * sn, m * c};
  for (int i = 0; i < 4; ++i) sys.tabletMatrix[i] = static_cast<float>(matrix[i]);
  // The tablet side of both pairs needs no writing: the touches were captured straight into the
  // references.
  sys.tabletDrawingPoint[0] = s.x1;
  sys.tabletDrawingPoint[1] = s.y1;
  sys.tabletDrawingPoint2[0] = s.x2;
  sys.tabletDrawingPoint2[1] = s.y2;
  sys.tabletCalibrated = 1;
  return true;
}

std::int16_t TwoPointEnter(TTwoPointState& s) {
  // Must come before the first wait, since a touch overwrites the references.
  s.kept = KeepReferences();
  return AskTouch(s, kTwoFirstTouch);
}

std::int16_t TwoPointStep(TTwoPointState& s) {
  switch (s.step) {
    case kTwoFirstTouch:
    case kTwoSecondTouch: {
      const bool first = s.step == kTwoFirstTouch;
      if (s.point.kind == kPointGiven) {
        // Capturing stops while the coordinates are typed, so that a further touch does not
        // replace the reference just taken.
        Sys().calibrationRunning = kCaptureNone;
        if (first) s.x1 = s.y1 = 0;
        else s.x2 = s.y2 = 0;
        return AskTwoPointLength(s, first ? kTwoFirstX : kTwoSecondX);
      }
      // Back at the second touch starts over with the first point; at the first touch it leaves
      // the mode. Another key asks for the same touch again.
      if (s.point.key == kBackKey) return first ? LeaveTwoPoint(s) : AskTouch(s, kTwoFirstTouch);
      return AskTouch(s, s.step);
    }
    case kTwoFirstX: return AskTwoPointLength(s, kTwoFirstY);
    case kTwoFirstY:
      DrawSnapMarkerCross(s.x1, s.y1);
      return AskTouch(s, kTwoSecondTouch);
    case kTwoSecondX: return AskTwoPointLength(s, kTwoSecondY);
    case kTwoSecondY:
      DrawSnapMarkerCross(s.x2, s.y2);
      if (StoreTwoPointCalibration(s)) {
        // Without this LeaveTwoPoint would put the old references beside the new matrix.
        s.kept = KeepReferences();
      } else {
        ShowInfoMessage(Msg(591));
      }
      return LeaveTwoPoint(s);
    default: return LeaveTwoPoint(s);
  }
}

void TwoPointCancel(TTwoPointState& s) { LeaveTwoPoint(s); }

// ---- Least squares ------------------------------------------------------------------------------

enum TLeastSquaresStep : std::int16_t { kFitLeave = 0, kFitMenu = 1, kFitX = 2, kFitY = 3 };

// One pair: the touch in tablet units, the typed point in drawing units. The residual is set by a
// fit, for points that took part in it.
struct TFitPoint {
  float tablet[2];
  float drawing[2];
  std::uint8_t active;
  float residual;
};

// The first count entries of points are filled. While fitted is set, the menu shows the residuals
// of the active points.
struct TLeastSquaresState {
  std::int16_t step;
  float x, y;
  std::int16_t count;
  TFitPoint points[kCalibrationPointsMax];
  std::uint8_t fitted;
  TKeptReferences kept;
  TPointRequest point;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TLeastSquaresState>);

std::string PointLabel(int k) {
  char label[16];
  std::snprintf(label, sizeof label, "%4d", k);
  return label;
}

// Residuals are in drawing units; 1259.8425 is shown as 1.
std::string ResidualHint(float residual) {
  char value[32];
  std::snprintf(value, sizeof value, "%.6g", residual / kUnitsPerMetre);
  return FetchMessage(2770, false) + value;
}

// Rebuilds the whole menu on each return, so that switched points, new points and fresh residuals
// appear. The fit key is offered from two points on. Touches here always go to the first
// reference, even after a fit has set it.
std::int16_t AskFitMenu(TLeastSquaresState& s) {
  s.step = kFitMenu;
  SetMenuNumber(kCalibrationMenuNumber);
  ClearMenuShowExitKey();
  for (int k = 1; k <= s.count; ++k) {
    const TFitPoint& p = s.points[k - 1];
    SetToggleKeyLabelText(k, PointLabel(k), p.active != 0);
    if (s.fitted && p.active) SetKeyHint(k, ResidualHint(p.residual));
  }
  if (s.count > 1) SetKeyLabelText(kFitKey, "Aktion");
  ShowPromptMessage(Msg(2775));
  AwaitTouch(kCaptureFirst);
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The fit of the active points, stored as an equivalent pair of references: the tablet origin
// onto the fit's shift, and the first active point that lies apart from both onto its image.
int FitActivePoints(TLeastSquaresState& s) {
  // Cleared before trying, so a failed fit also hides the residuals of the one before.
  s.fitted = 0;
  float source[kCalibrationPointsMax][2], target[kCalibrationPointsMax][2];
  // Maps positions in the packed arrays back to the points: with point 2 of 4 switched off, index
  // is {0, 2, 3}.
  int index[kCalibrationPointsMax];
  int n = 0;
  for (int k = 0; k < s.count; ++k) {
    if (!s.points[k].active) continue;
    source[n][0] = s.points[k].tablet[0];
    source[n][1] = s.points[k].tablet[1];
    target[n][0] = s.points[k].drawing[0];
    target[n][1] = s.points[k].drawing[1];
    index[n++] = k;
  }
  if (n < 2) return kFitBadCount;
  TSimilarity p;
  float image[kCalibrationPointsMax][2], residual[kCalibrationPointsMax];
  // The system variables are first written further down, so a failure up to there keeps the
  // previous calibration whole.
  if (const int status = FitSimilarity(target, source, n, p, image, residual); status != kFitDone) return status;
  const float originX = static_cast<float>(p.tx), originY = static_cast<float>(p.ty);
  int chosen = -1;
  // The second reference must differ from the first on both sides, tablet and drawing, or the pair
  // would span no vector. A point touched at (0,0) is passed over for that reason.
  for (int i = 0; i < n && chosen < 0; ++i) {
    const bool apart = image[i][0] != originX || image[i][1] != originY;
    const bool offOrigin = source[i][0] != 0 || source[i][1] != 0;
    if (apart && offOrigin) chosen = i;
  }
  if (chosen < 0) return kFitDegenerate;
  TSystemVariables& sys = Sys();
  // Row by row the matrix of X = a·x + b·y, Y = -b·x + a·y. A turn of 30 degrees at scale 2 has a
  // = 1.732 and b = -1, giving {1.732, -1, 1, 1.732}.
  const double matrix[4] = {p.a, p.b, -p.b, p.a};
  for (int i = 0; i < 4; ++i) sys.tabletMatrix[i] = static_cast<float>(matrix[i]);
  // With the first reference at the tablet origin, its drawing point is simply the shift. For a =
  // 2, b = 0 and shift (10,20), a touch at (10,0) maps to (30,20).
  sys.tabletReference[0] = sys.tabletReference[1] = 0;
  sys.tabletDrawingPoint[0] = originX;
  sys.tabletDrawingPoint[1] = originY;
  sys.tabletReference2[0] = static_cast<std::int32_t>(std::trunc(source[chosen][0]));
  sys.tabletReference2[1] = static_cast<std::int32_t>(std::trunc(source[chosen][1]));
  sys.tabletDrawingPoint2[0] = image[chosen][0];
  sys.tabletDrawingPoint2[1] = image[chosen][1];
  sys.tabletCalibrated = 1;
  for (int i = 0; i < n; ++i) s.points[index[i]].residual = residual[i];
  s.fitted = 1;
  // From here on leaving restores the references of this fit, whatever later touches write over
  // them.
  s.kept = KeepReferences();
  return kFitDone;
}

std::int16_t LeaveLeastSquares(TLeastSquaresState& s) {
  Sys().calibrationRunning = kCaptureNone;
  PutBackReferences(s.kept);
  s.step = kFitLeave;
  return kModeLeave;
}

std::int16_t LeastSquaresEnter(TLeastSquaresState& s) {
  s.kept = KeepReferences();
  return AskFitMenu(s);
}

std::int16_t AnswerFitMenu(TLeastSquaresState& s) {
  if (s.point.kind == kPointGiven) {
    // Refused before any length is asked, which keeps the append in LeastSquaresStep within the
    // array.
    if (s.count >= kCalibrationPointsMax) {
      ShowInfoMessage(Msg(2774));
      return AskFitMenu(s);
    }
    // The touch stays in the first reference until both lengths are typed, so capturing must be
    // off until then.
    Sys().calibrationRunning = kCaptureNone;
    s.step = kFitX;
    return AskLength(s.x, Msg(2776), s.length);
  }
  const int key = FunctionKeyIndex(s.point.key);
  if (key == kBackMenuKey) return LeaveLeastSquares(s);
  // Switching a point does not fit again; that takes the fit key. A key beyond count flips an
  // unused slot, which has no effect because a new point is set active when it is added.
  if (key >= 1 && key <= kCalibrationPointsMax) {
    s.points[key - 1].active = s.points[key - 1].active ? 0 : 1;
  } else if (key == kFitKey) {
    switch (FitActivePoints(s)) {
      case kFitDone: ShowInfoMessage(Msg(2771)); break;
      case kFitBadCount: ShowInfoMessage(Msg(2772)); break;
      default: ShowInfoMessage(Msg(2773)); break;
    }
  }
  return AskFitMenu(s);
}

std::int16_t LeastSquaresStep(TLeastSquaresState& s) {
  switch (s.step) {
    case kFitMenu: return AnswerFitMenu(s);
    case kFitX:
      s.step = kFitY;
      return AskLength(s.y, Msg(2777), s.length);
    case kFitY: {
      DrawSnapMarkerCross(s.x, s.y);
      // The pair is added only after both coordinates are in, so cancelling halfway leaves no
      // partial point in the list.
      TFitPoint& p = s.points[s.count++];
      // The touch went into the first tablet reference, where the menu's wait captures.
      p.tablet[0] = static_cast<float>(Sys().tabletReference[0]);
      p.tablet[1] = static_cast<float>(Sys().tabletReference[1]);
      p.drawing[0] = s.x;
      p.drawing[1] = s.y;
      p.active = 1;
      p.residual = 0;
      return AskFitMenu(s);
    }
    default: return LeaveLeastSquares(s);
  }
}

void LeastSquaresCancel(TLeastSquaresState& s) { LeaveLeastSquares(s); }

}  // namespace digitizer_calibration
}  // namespace

// Must run before either mode is started, as it ties each mode number to its state type and its
// enter, step and cancel functions.
void RegisterDigitizerCalibrationModes() {
  using namespace digitizer_calibration;
  RegisterMode(kTwoPointCalibrationMode, DefineMode<TTwoPointState, void>(TwoPointEnter, TwoPointStep, TwoPointCancel));
  RegisterMode(kLeastSquaresCalibrationMode,
               DefineMode<TLeastSquaresState, void>(LeastSquaresEnter, LeastSquaresStep, LeastSquaresCancel));
}

}  // namespace kv
