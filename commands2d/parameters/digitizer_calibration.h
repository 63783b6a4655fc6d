#pragma once
// The digitizer's calibrations, started from the parameters menu's digitizer keys: by two
// reference points (mode 105: two tablet touches, each with its typed drawing point) and by least
// squares (mode 108: up to 15 such pairs, switched on and off, fitted by a similarity of scale,
// rotation and shift). Both store their mapping in the system variables' calibration record,
// which the digitizer's input maps every tablet point by.
//
// A touch is captured into the tablet references at once; the references the mode found are put
// back when it is left without a calibration, so that they always belong to the kept matrix.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kTwoPointCalibrationMode = 105;
inline constexpr std::int16_t kLeastSquaresCalibrationMode = 108;
inline constexpr int kCalibrationPointsMax = 15;

enum TSimilarityStatus : int { kFitDone = 0, kFitDegenerate = 1, kFitBadCount = 2 };

struct TSimilarity {
  double a = 0, b = 0, tx = 0, ty = 0;  // X = a·x + b·y + tx, Y = -b·x + a·y + ty
};

// Fits the similarity that carries the source points (x, y) onto the target points (X, Y) by
// least squares (normal equations solved by a Cholesky decomposition). n outside 2..15 gives
// kFitBadCount, a system without a positive definite matrix or a solution of no size
// kFitDegenerate. transformed and residuals (n each, may be nullptr) get each source point's image
// and its distance from the target.
int FitSimilarity(const float (*target)[2], const float (*source)[2], int n, TSimilarity& p,
                  float (*transformed)[2], float* residuals);

void RegisterDigitizerCalibrationModes();

}  // namespace kv
