/*
 * Fits the mapping from a photo's picture points to a plane in the drawing, applies it to single
 * points, and writes and reads the slots' photo data as a text file. A slot collects a station and
 * reference points, ComputeSlotRectification turns them into an object plane and eight mapping
 * coefficients, and MapScaled evaluates these for the later calls. The fits divide coordinates by
 * a scale shared by the whole file, so the scale has to be set before fitting and kept while the
 * coefficients are in use. The text file holds the points but not the fitted mapping, so a slot
 * that has been read needs fitting again.
 */
#include "render/photo/rectification.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "display/pipeline/graphics_startup.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/length_format.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/planes.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "render/images/image_settings.h"
#include "render/photo/photo_settings.h"

namespace kv {
namespace {
namespace rectification_unit {

// Singular values below this share of the largest count as zero: the points span no plane, or
// the picture points no mapping. Single-precision input carries about 1e-7 of noise.
constexpr double kRankTolerance = 1e-5;
constexpr int kSetupDefaultNameMessage = 2352;
constexpr int kMissingPicturesMessage = 3143;
constexpr std::size_t kSetupLineMax = 128;
constexpr std::size_t kSetupNameColumns = 80;
constexpr std::uint16_t kRefreshFull = 0x40 | 0x80 | 0x100;

// Divisor for the drawing coordinates in the fits. A slot's planeMapping and the d of its
// objectPlane are stored in these scaled coordinates, so a change here makes them stale until
// ComputeSlotRectification runs again.
float scale = 1;

using Vec3d = Eigen::Vector3d;

Vec3d ToEigen(const TVec3& p) { return Vec3d(p.x, p.y, p.z); }
TVec3 FromEigen(const Vec3d& v) {
  return MakeVec(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}

// A plane as normal · p = d with a unit normal. d has the sign opposite to the constant term of ax
// + by + cz + d = 0, which matters wherever the plane is handed on.
struct TFittedPlane {
  Vec3d normal;
  double d = 0;
  int axis = 0;  // 1 x, 2 y, 3 z: the normal's largest component
};

// The least-squares plane of the points: the centred points' smallest singular direction. false
// when they do not span a plane.
bool FitPlane(const std::vector<Vec3d>& points, TFittedPlane& plane) {
  if (points.size() < 3) return false;
  Vec3d centre = Vec3d::Zero();
  for (const Vec3d& p : points) centre += p;
  centre /= static_cast<double>(points.size());
  // Centring first makes the singular values measure the spread about the centre: two large ones
  // and a small third mean a plane, one large one a line.
  Eigen::MatrixXd m(points.size(), 3);
  for (std::size_t i = 0; i < points.size(); ++i) m.row(Eigen::Index(i)) = (points[i] - centre).transpose();
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeFullV);
  const Eigen::Vector3d s = svd.singularValues();
  // The negated comparison also catches a NaN. The second test turns away points on a line,
  // through which many planes pass; the third singular value is not tested, so points off the
  // plane are accepted.
  if (!(s(0) > 0) || s(1) <= kRankTolerance * s(0)) return false;
  plane.normal = svd.matrixV().col(2).normalized();
  plane.d = plane.normal.dot(centre);
  // The largest component of a unit normal is at least 0.577, so solving the plane equation for
  // that coordinate does not divide by a small number.
  Eigen::Index axis = 0;
  plane.normal.cwiseAbs().maxCoeff(&axis);
  plane.axis = static_cast<int>(axis) + 1;
  return true;
}

// The two coordinates of a point that are not the plane's dependent axis.
Eigen::Vector2d OtherCoordinates(const Vec3d& p, int axis) {
  // The order of the pair is a contract with MapScaled, which takes the mapping's first result as
  // the first of these coordinates and its second result as the other.
  switch (axis) {
    case 1: return {p.y(), p.z()};
    case 2: return {p.x(), p.z()};
    default: return {p.x(), p.y()};
  }
}

// The similarity that moves the points' centre to the origin and their mean distance from it to
// sqrt(2) (the conditioning of the linear homography fit). false when all points coincide.
bool Normaliser(const std::vector<Eigen::Vector2d>& points, Eigen::Matrix3d& t) {
  Eigen::Vector2d centre = Eigen::Vector2d::Zero();
  for (const auto& p : points) centre += p;
  centre /= static_cast<double>(points.size());
  double mean = 0;
  for (const auto& p : points) mean += (p - centre).norm();
  mean /= static_cast<double>(points.size());
  if (!(mean > 0)) return false;
  const double k = std::sqrt(2.0) / mean;
  // Maps p to k * (p - centre). With a mean distance of 0.5, k is about 2.83.
  t << k, 0, -k * centre.x(), 0, k, -k * centre.y(), 0, 0, 1;
  return true;
}

// The same rank test as in FitPlane, for two columns: the spread across the main direction must
// exceed kRankTolerance of the spread along it. Coinciding points count as collinear too.
bool Collinear(const std::vector<Eigen::Vector2d>& points) {
  Eigen::Vector2d centre = Eigen::Vector2d::Zero();
  for (const auto& p : points) centre += p;
  centre /= static_cast<double>(points.size());
  Eigen::MatrixXd m(points.size(), 2);
  for (std::size_t i = 0; i < points.size(); ++i) m.row(Eigen::Index(i)) = (points[i] - centre).transpose();
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(m);
  const Eigen::Vector2d s = svd.singularValues();
  return !(s(0) > 0) || s(1) <= kRankTolerance * s(0);
}

// The projective mapping from the picture points to the plane points (normalised linear fit: exact
// for four points, least squares beyond), its ninth coefficient 1. false when it is not determined.
bool FitHomography(const std::vector<Eigen::Vector2d>& from, const std::vector<Eigen::Vector2d>& to,
                   Eigen::Matrix3d& h) {
  // Four pairs are the least that fix eight unknowns, as a pair gives two equations. Collinear
  // points on either side leave the mapping undetermined.
  if (from.size() < 4 || Collinear(from) || Collinear(to)) return false;
  Eigen::Matrix3d t1, t2;
  if (!Normaliser(from, t1) || !Normaliser(to, t2)) return false;
  const auto n = static_cast<Eigen::Index>(from.size());
  // Four points fill eight rows; the ninth stays zero, so that there is a singular value for each
  // of the nine coefficients.
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(std::max<Eigen::Index>(2 * n, 9), 9);
  for (Eigen::Index i = 0; i < n; ++i) {
    const Eigen::Vector3d p = t1 * from[std::size_t(i)].homogeneous();
    const Eigen::Vector3d q = t2 * to[std::size_t(i)].homogeneous();
    // The two rows come from q.x = (h0 p.x + h1 p.y + h2) / (h6 p.x + h7 p.y + h8), and the same
    // for q.y with h3 to h5, multiplied out so that they are linear in the coefficients.
    a.row(2 * i) << p.x(), p.y(), 1, 0, 0, 0, -q.x() * p.x(), -q.x() * p.y(), -q.x();
    a.row(2 * i + 1) << 0, 0, 0, p.x(), p.y(), 1, -q.y() * p.x(), -q.y() * p.y(), -q.y();
  }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullV);
  const auto& s = svd.singularValues();
  // s(7) is the second smallest value. If it vanishes as well as s(8), more than one mapping fits
  // the points, and column 8 would be an arbitrary choice among them.
  if (!(s(0) > 0) || s(7) <= 1e-9 * s(0)) return false;
  const Eigen::VectorXd v = svd.matrixV().col(8);
  Eigen::Matrix3d hn;
  hn << v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8);
  // Undoes both normalisations: t1 takes a raw picture point into the fit's coordinates, and the
  // inverse of t2 brings the result back to the plane's.
  h = t2.inverse() * hn * t1;
  // The slot stores eight coefficients and takes the ninth as 1, so a mapping whose ninth is
  // practically zero cannot be kept in that form.
  if (!(std::fabs(h(2, 2)) > 1e-12 * h.cwiseAbs().maxCoeff())) return false;
  h /= h(2, 2);
  return h.allFinite();
}

// The slot's picture point mapped onto its object plane, in scaled coordinates; false on the
// picture's horizon or without a rectification.
bool MapScaled(const TImageSlot& slot, double h, double l, Vec3d& point) {
  const auto& m = slot.planeMapping;
  // The trailing 1 is the ninth coefficient that is not stored. With m[6] 0.5, m[7] 0 and h 0.4, w
  // is 1.2, and both numerators are divided by it.
  const double w = h * m[6] + l * m[7] + 1;
  if (!(std::fabs(w) > 1e-12) || !std::isfinite(w)) return false;
  const double o = (h * m[0] + l * m[1] + m[2]) / w;
  const double t = (h * m[3] + l * m[4] + m[5]) / w;
  const double a = slot.objectPlane[0], b = slot.objectPlane[1], c = slot.objectPlane[2], d = slot.objectPlane[3];
  // The mapping yields two coordinates; the third follows from a*x + b*y + c*z = d. For axis 3, o
  // is x and t is y, so the normal (0, 0, 1) with d 0.25 gives z = 0.25. An axis outside 1 to 3
  // means that nothing has been fitted.
  switch (slot.dependentAxis) {
    case 1:
      if (a == 0) return false;
      point = Vec3d((d - b * o - c * t) / a, o, t);
      break;
    case 2:
      if (b == 0) return false;
      point = Vec3d(o, (d - a * o - c * t) / b, t);
      break;
    case 3:
      if (c == 0) return false;
      point = Vec3d(o, t, (d - a * o - b * t) / c);
      break;
    default: return false;
  }
  return point.allFinite();
}

std::string Real(float value) { return std::string(FloatToText(value).View()); }

std::string Reals(std::initializer_list<double> values) {
  std::string out;
  for (const double v : values) {
    if (!out.empty()) out += ' ';
    out += Real(static_cast<float>(v));
  }
  return out;
}

// The blank-separated numbers of a payload; a token that is no number reads as 0.
std::vector<double> PayloadReals(std::string_view payload, std::size_t count) {
  // The result has count entries whatever the payload holds, so callers may index it without a
  // check. Missing numbers and infinite ones stay 0: "12 7" read with count 3 gives 12, 7, 0.
  std::vector<double> values(count, 0.0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    while (at < payload.size() && (payload[at] == ' ' || payload[at] == '\t')) ++at;
    const std::size_t end = std::min(payload.find_first_of(" \t", at), payload.size());
    double v = 0;
    if (end > at && !ParseDouble(payload.substr(at, end - at), v) && std::isfinite(v)) values[i] = v;
    at = end;
  }
  return values;
}

// Takes three values starting at first, so v needs at least first + 3 entries; the callers ask
// PayloadReals for 3 or 6.
TVec3 ScaledPoint(const std::vector<double>& v, std::size_t first, double factor) {
  return MakeVec(static_cast<float>(v[first] * factor), static_cast<float>(v[first + 1] * factor),
                 static_cast<float>(v[first + 2] * factor));
}

}  // namespace rectification_unit
}  // namespace

using namespace rectification_unit;

TPhotoFileOptions CurrentPhotoFileOptions() {
  TPhotoFileOptions options;
  options.rounding = PhotoRounding();
  options.unitsInFiles = PhotoUnitsInFiles();
  options.unitSystem = DrawingSettings().LengthUnitSystem();
  return options;
}

float RectificationScale() { return scale; }
// Zero, negative, infinite and NaN values fall back to 1, so the divisions by the scale have a
// positive, finite divisor.
void SetRectificationScale(float value) { scale = value > 0 && std::isfinite(value) ? value : 1.0f; }

void SetSlotStation(TImageSlotTable& slots, int n, const TVec3& point) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  slot->stationSet = true;
  slot->station = point;
}

// Refuses a point once the slot holds kSlotReferencePoints. An accepted point does not change the
// mapping until ComputeSlotRectification runs again.
bool AddSlotReferencePoint(TImageSlotTable& slots, int n, std::int32_t pixelX, std::int32_t pixelY,
                           const TVec3& imagePoint, const TVec3& worldPoint) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot || slot->referenceCount < 0 || slot->referenceCount >= kSlotReferencePoints) return false;
  TSlotReferencePoint& p = slot->references[std::size_t(slot->referenceCount)];
  p.pixelX = pixelX;
  p.pixelY = pixelY;
  p.image = imagePoint;
  p.world = worldPoint;
  ++slot->referenceCount;
  return true;
}

// Resetting the count is enough to drop the points, since the loops over them stop at it. The
// fitted mapping and the image plane stay in the slot.
void ClearSlotReferencePoints(TImageSlotTable& slots, int n) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  slot->stationSet = false;
  slot->referenceCount = 0;
  slot->pointsComplete = false;
}

// Compares the coordinates exactly, without a tolerance, so it finds a point that was entered as
// the very same values. Slot n itself is left out.
bool WorldPointInOtherSlots(const TImageSlotTable& slots, const TVec3& point, int n) {
  for (int k = 1; k <= kImageSlots; ++k) {
    if (k == n) continue;
    const TImageSlot& slot = *slots.Slot(k);
    for (int i = 0; i < slot.referenceCount && i < kSlotReferencePoints; ++i) {
      const TVec3& w = slot.references[std::size_t(i)].world;
      if (w.x == point.x && w.y == point.y && w.z == point.z) return true;
    }
  }
  return false;
}

void ComputeRectificationScale(const TImageSlotTable& slots) {
  // The scale is twice the largest absolute coordinate, so stations and world points come to lie
  // within -0.5 to 0.5: a largest coordinate of 300 gives 600. Starting at 0.5 keeps the scale at
  // 1 or more. Slots without a station or points do not count.
  double s = 0.5;
  for (const TImageSlot& slot : slots.slots) {
    if (!slot.stationSet || slot.referenceCount < 1) continue;
    for (const float v : {slot.station.x, slot.station.y, slot.station.z}) s = std::max(s, double{std::fabs(v)});
    for (int i = 0; i < slot.referenceCount && i < kSlotReferencePoints; ++i) {
      const TVec3& w = slot.references[std::size_t(i)].world;
      for (const float v : {w.x, w.y, w.z}) s = std::max(s, double{std::fabs(v)});
    }
  }
  SetRectificationScale(static_cast<float>(2 * s));
}

// Fits the object plane to the world points, then the homography from the picture points to the
// plane's two free coordinates. The station has to be set but does not enter the fit. The slot is
// written after both fits have succeeded, so a failure leaves its earlier mapping as it was.
std::int16_t ComputeSlotRectification(TImageSlotTable& slots, int n) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot || !slot->stationSet) return kRectificationNoStation;
  const int count = std::min<int>(slot->referenceCount, kSlotReferencePoints);
  if (count < 4) return kRectificationFewPoints;
  const double s = scale;
  std::vector<Vec3d> world;
  std::vector<Eigen::Vector2d> picture;
  for (int i = 0; i < count; ++i) {
    const TSlotReferencePoint& p = slot->references[std::size_t(i)];
    world.push_back(ToEigen(p.world) / s);
    picture.emplace_back(p.image.x / s, p.image.y / s);
  }
  TFittedPlane plane;
  if (!FitPlane(world, plane)) return kRectificationDegenerate;
  std::vector<Eigen::Vector2d> onPlane;
  for (const Vec3d& w : world) onPlane.push_back(OtherCoordinates(w, plane.axis));
  Eigen::Matrix3d h;
  if (!FitHomography(picture, onPlane, h)) return kRectificationDegenerate;
  slot->objectPlane = {static_cast<float>(plane.normal.x()), static_cast<float>(plane.normal.y()),
                       static_cast<float>(plane.normal.z()), static_cast<float>(plane.d)};
  slot->dependentAxis = static_cast<std::int16_t>(plane.axis);
  // Row by row, in the order in which MapScaled reads them; h(2, 2) is 1 and is left out.
  slot->planeMapping = {static_cast<float>(h(0, 0)), static_cast<float>(h(0, 1)), static_cast<float>(h(0, 2)),
                        static_cast<float>(h(1, 0)), static_cast<float>(h(1, 1)), static_cast<float>(h(1, 2)),
                        static_cast<float>(h(2, 0)), static_cast<float>(h(2, 1))};
  // The further value: the mapping's root-mean-square miss over the reference points, in drawing
  // units.
  double miss = 0;
  // Runs through MapScaled and the coefficients just stored, so the miss includes their rounding
  // to float.
  for (int i = 0; i < count; ++i) {
    Vec3d mapped;
    if (MapScaled(*slot, picture[std::size_t(i)].x(), picture[std::size_t(i)].y(), mapped))
      miss += (mapped - world[std::size_t(i)]).squaredNorm();
  }
  // Times s to get back from scaled to drawing units: four points with a squared sum of 4e-6 at
  // scale 600 give 0.001 * 600 = 0.6.
  slot->rectificationExtra = static_cast<float>(std::sqrt(miss / count) * s);
  slot->pointsComplete = true;
  return kRectificationDone;
}

// Finds the point closest, by least squares, to the rays that run from the stations through the
// picked points on the object planes. picks[i] belongs to slotNumbers[i], and the longer list's
// surplus is ignored. The slots must have been fitted at the current scale; world is written on
// success alone.
std::int16_t ComputeJointRectification(const TImageSlotTable& slots, const std::vector<int>& slotNumbers,
                                       const std::vector<TVec3>& picks, TVec3& world) {
  const double s = scale;
  Eigen::Matrix3d a = Eigen::Matrix3d::Zero();
  Vec3d b = Vec3d::Zero();
  int rays = 0;
  for (std::size_t i = 0; i < slotNumbers.size() && i < picks.size(); ++i) {
    const TImageSlot* slot = slots.Slot(slotNumbers[i]);
    if (!slot || !slot->stationSet) return kRectificationNoStation;
    if (slot->dependentAxis < 1 || slot->dependentAxis > 3) return kRectificationFewPoints;
    Vec3d onPlane;
    if (!MapScaled(*slot, picks[i].x / s, picks[i].y / s, onPlane)) return kRectificationDegenerate;
    const Vec3d station = ToEigen(slot->station) / s;
    const Vec3d dir = onPlane - station;
    if (!(dir.norm() > 0)) return kRectificationDegenerate;
    const Vec3d u = dir.normalized();
    // This matrix removes the part along the ray, so across * (x - station) is the offset of x
    // from the ray. Summing the matrices gives the normal equations a * x = b. A ray along x
    // through the origin and one along y through (0.5, 0, 0) give a = diag(1, 1, 2), b = (0.5, 0,
    // 0) and their crossing (0.5, 0, 0).
    const Eigen::Matrix3d across = Eigen::Matrix3d::Identity() - u * u.transpose();
    a += across;
    b += across * station;
    ++rays;
  }
  // A single ray fixes no point along its own direction, so two are the least.
  if (rays < 2) return kRectificationDegenerate;
  const Eigen::JacobiSVD<Eigen::Matrix3d> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const auto& sv = svd.singularValues();
  // Parallel rays leave the system without rank along their direction.
  if (!(sv(0) > 0) || sv(2) <= 1e-9 * sv(0)) return kRectificationDegenerate;
  const Vec3d x = svd.solve(b);
  if (!x.allFinite()) return kRectificationDegenerate;
  world = FromEigen(x * s);
  return kRectificationDone;
}

// Fits the slot's image plane to count points, which the array must hold. It uses a scale of its
// own and multiplies d back, so imagePlane is in drawing units, unlike objectPlane. On failure the
// slot keeps its former plane.
std::int16_t SolveImagePlane(TImageSlotTable& slots, int n, int count, const TVec3* points) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot || count < 3 || !points) return kRectificationDegenerate;
  double s = 1;
  for (int i = 0; i < count; ++i)
    for (const float v : {points[i].x, points[i].y, points[i].z}) s = std::max(s, double{std::fabs(v)});
  std::vector<Vec3d> scaled;
  for (int i = 0; i < count; ++i) scaled.push_back(ToEigen(points[i]) / s);
  TFittedPlane plane;
  if (!FitPlane(scaled, plane)) return kRectificationDegenerate;
  slot->imagePlane = TPlane{static_cast<float>(plane.normal.x()), static_cast<float>(plane.normal.y()),
                            static_cast<float>(plane.normal.z()), static_cast<float>(plane.d * s)};
  slot->imagePlaneSet = true;
  return kRectificationDone;
}

// Rounds in millimetres and converts back: 127 mm stays 127 with rounding 1 and becomes 130 with
// rounding 2. Other codes leave the value alone.
float RoundPictureMeasure(float value, std::int16_t rounding) {
  switch (rounding) {
    case 1: return static_cast<float>(std::round(value * kMillimetresPerUnit) / kMillimetresPerUnit);
    case 2: return static_cast<float>(std::round(value * kMillimetresPerUnit / 10) * 10 / kMillimetresPerUnit);
    default: return value;
  }
}

bool MapImagePointToWorld(const TImageSlotTable& slots, int n, const TVec3& picturePoint, TVec3& world,
                          std::int16_t rounding) {
  // Cleared first, so a caller that ignores a false result finds the origin and not an older
  // point.
  world = TVec3{};
  const TImageSlot* slot = slots.Slot(n);
  Vec3d onPlane;
  if (!slot || !MapScaled(*slot, picturePoint.x / double{scale}, picturePoint.y / double{scale}, onPlane))
    return false;
  TVec3 point = FromEigen(onPlane * double{scale});
  // With an image plane, the result is moved along the line from the object plane's point to the
  // station until it meets that plane.
  if (slot->imagePlaneSet && slot->stationSet) {
    // imagePlane holds d as in normal · p = d; the intersection gets it with the sign reversed.
    const TPlane plane{slot->imagePlane.a, slot->imagePlane.b, slot->imagePlane.c, -slot->imagePlane.d};
    const TVec3 dir = MakeVec(slot->station.x - point.x, slot->station.y - point.y, slot->station.z - point.z);
    // met goes in as a point of the line and comes back as the intersection. Working on a copy
    // keeps the object plane's point for the case that the call finds none.
    TVec3 met = point;
    if (IntersectLinePlane(plane, met, dir)) point = met;
  }
  // Rounding comes last and treats the coordinates one by one, so a rounded point may lie slightly
  // off the plane.
  world = MakeVec(RoundPictureMeasure(point.x, rounding), RoundPictureMeasure(point.y, rounding),
                  RoundPictureMeasure(point.z, rounding));
  return true;
}

bool MapImagePointToWorld(const TImageSlotTable& slots, int n, const TVec3& picturePoint, TVec3& world) {
  return MapImagePointToWorld(slots, n, picturePoint, world, PhotoRounding());
}

// Builds the text that ReadPhotoSetupText takes apart by column: the tag is in column 0 and the
// payload starts at column 2, so the blanks and their number matter. Pixel positions of the
// reference points are not written.
std::string PhotoSetupText(const TImageSlotTable& slots, const TPhotoFileOptions& options,
                           std::string_view settingsName) {
  std::string out;
  double f = 1;
  if (options.unitsInFiles) {
    // Lengths are divided by the unit factor here and multiplied by it on reading: with a factor
    // of 2, 10 is written as 5. Without the unit line they stay in drawing units and the reader
    // uses 1.
    f = 1 / UnitFactor(options.unitSystem);
    std::string name;
    UnitNameMessage(options.unitSystem, name);
    name.resize(8, ' ');
    out += std::string(1, kPhotoSetupUnitMark) + " " + name + "\r\n";
  }
  for (const TImageSlot& slot : slots.slots) {
    // Unused slots leave no gap in the file, so slots 1 and 3 come back as slots 1 and 2.
    if (!slot.used) continue;
    out += std::string(slot.usePalette ? "*P" : "* ") + slot.fileName.substr(0, 255) + "\r\n";
    out += std::string("D ") + (slot.transparent ? "T " : "  ") + (slot.inverted ? "I " : "  ") + " \r\n";
    // Carries no data, but the reader counts this line towards a complete slot and does not load
    // the picture without it.
    out += "G  \r\n";
    out += "W " + Reals({slot.lowerLeft.x * f, slot.lowerLeft.y * f, slot.lowerLeft.z * f, slot.upperRight.x * f,
                         slot.upperRight.y * f, slot.upperRight.z * f}) + "\r\n";
    if (slot.stationSet)
      out += "S " + Reals({slot.station.x * f, slot.station.y * f, slot.station.z * f}) + "\r\n";
    for (int i = 0; i < slot.referenceCount && i < kSlotReferencePoints; ++i) {
      const TSlotReferencePoint& p = slot.references[std::size_t(i)];
      out += "P " + Reals({p.image.x * f, p.image.y * f, p.image.z * f, p.world.x * f, p.world.y * f,
                           p.world.z * f}) + "\r\n";
    }
    // The normal has no unit, so the factor applies to d alone.
    if (slot.imagePlaneSet)
      out += "E " + Reals({slot.imagePlane.a, slot.imagePlane.b, slot.imagePlane.c, slot.imagePlane.d * f}) + "\r\n";
  }
  std::string name(settingsName);
  if (name.empty()) name = MessageText(Msg(kSetupDefaultNameMessage)).substr(0, kImageSettingsNameMax);
  out += "+ " + ImageSettingsFileName(name) + "\r\n";
  return out;
}

bool WritePhotoSetupFile(const TImageSlotTable& slots, std::string_view fileName) {
  // An empty name is replaced in the shared settings themselves, so the default name stays in
  // force after the file is written.
  TImageSettings& settings = ImageTables().settings;
  if (settings.name.empty())
    settings.name = MessageText(Msg(kSetupDefaultNameMessage)).substr(0, kImageSettingsNameMax);
  return platform::WriteWholeFile(fileName, PhotoSetupText(slots, CurrentPhotoFileOptions(), settings.name));
}

// Goes through the lines once, filling slot r from the lines after its '*' line. A slot is
// finished when the next '*' line or the end of the text shows that its lines are complete.
TPhotoSetupRead ReadPhotoSetupText(TImageSlotTable& slots, std::string_view text) {
  TPhotoSetupRead read;
  read.opened = true;
  double factor = 1;
  int r = 0;
  int score = 0;
  bool skipping = false;  // inside a slot beyond the fourth
  // Switched on again by the first slot that is finished, so it stays off when none is.
  SetImageDisplay(false);
  const auto finish = [&](int n) {
    TImageSlot* slot = slots.Slot(n);
    if (!slot) return;
    std::string error;
    // Copied because DefineImageSlot works on this same slot; they are put back before the
    // attributes are written.
    const TVec3 lowerLeft = slot->lowerLeft, upperRight = slot->upperRight;
    const std::string name = slot->fileName;
    // The picture is loaded; the slot keeps its photo fields whatever the loading does.
    DefineImageSlot(slots, n, name, slot->usePalette, slot->transparent, slot->inverted, error);
    slot->lowerLeft = lowerLeft;
    slot->upperRight = upperRight;
    slot->fileName = name;
    slot->used = true;
    SetImageDisplay(true);
    WriteImageAttributes(slots, n);
    read.changed = true;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kSetupLineMax) line = line.substr(0, kSetupLineMax);
    if (line.empty()) continue;
    const std::string_view payload = line.size() > 2 ? line.substr(2) : std::string_view();
    const char tag = line[0];
    if (tag == kPhotoSetupUnitMark) {
      // Holds for the lines that follow, so the unit line has to come before the lengths it
      // applies to.
      factor = UnitFactorFromName(payload.substr(0, std::min<std::size_t>(payload.size(), 10)));
      continue;
    }
    if (tag == '+') {
      read.settingsFile = std::string(payload);
      continue;
    }
    if (tag == '*') {
      // 6 is the sum of an existing picture (3), a W line (2) and a G line (1). A missing picture
      // leaves 3, and the slot stays unused though its fields are filled. The test is for exactly
      // 6, so a second W line, making 8, also keeps the slot from being finished.
      if (score == 6 && !skipping) finish(r);
      score = 0;
      if (r >= kImageSlots) {
        skipping = true;
        continue;
      }
      // Counts pictures that are missing too, so the slots after them keep their places.
      ++r;
      TImageSlot& slot = *slots.Slot(r);
      slot.referenceCount = 0;
      slot.stationSet = false;
      slot.imagePlaneSet = false;
      slot.fileName = std::string(payload);
      slot.used = false;
      const std::string name(payload.substr(0, std::min(payload.size(), kSetupNameColumns)));
      if (!name.empty() && platform::FileExists(name)) {
        score += 3;
      } else {
        if (!read.missing.empty()) read.missing += ", ";
        read.missing += std::string(payload);
      }
      slot.usePalette = line.size() > 1 && (line[1] == 'P' || line[1] == 'p');
      continue;
    }
    // Drops lines before the first '*' and those of surplus slots. The unit and '+' lines are
    // handled above, so a '+' line after surplus slots still counts.
    if (skipping || r == 0) continue;
    TImageSlot& slot = *slots.Slot(r);
    switch (tag) {
      case 'D':
        slot.transparent = line.size() > 2 && (line[2] == 'T' || line[2] == 't');
        slot.inverted = line.size() > 4 && (line[4] == 'I' || line[4] == 'i');
        break;
      case 'E': {
        const std::vector<double> v = PayloadReals(payload, 4);
        slot.imagePlaneSet = true;
        slot.imagePlane = TPlane{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                 static_cast<float>(v[3] * factor)};
        break;
      }
      case 'G': score += 1; break;
      case 'P': {
        const std::vector<double> v = PayloadReals(payload, 6);
        // The file has no pixel positions, so they are set to 0. Points beyond the slot's capacity
        // are dropped without a message.
        AddSlotReferencePoint(slots, r, 0, 0, ScaledPoint(v, 0, factor), ScaledPoint(v, 3, factor));
        break;
      }
      case 'S': {
        const std::vector<double> v = PayloadReals(payload, 3);
        slot.stationSet = true;
        slot.station = ScaledPoint(v, 0, factor);
        break;
      }
      case 'W': {
        const std::vector<double> v = PayloadReals(payload, 6);
        score += 2;
        slot.lowerLeft = ScaledPoint(v, 0, factor);
        slot.upperRight = ScaledPoint(v, 3, factor);
        break;
      }
      default: break;
    }
  }
  if (score == 6 && !skipping && r > 0) finish(r);
  read.slotsRead = r;
  // The file replaces the whole table: slots it does not reach become unused and lose their
  // attributes. Only one that was in use counts as a change.
  for (int n = r + 1; n <= kImageSlots; ++n) {
    TImageSlot& slot = *slots.Slot(n);
    if (slot.used) read.changed = true;
    slot.used = false;
    DeleteImageAttributes(n);
  }
  return read;
}

bool ReadPhotoSetupFile(TImageSlotTable& slots, std::string_view fileName) {
  std::string bytes;
  // An unreadable file leaves the slots and settings untouched. Missing pictures, by contrast,
  // bring a message and the call still returns true.
  if (!platform::ReadWholeFile(fileName, bytes)) return false;
  const TPhotoSetupRead read = ReadPhotoSetupText(slots, bytes);
  if (!read.missing.empty()) ShowInfoText(read.missing + " " + MessageText(Msg(kMissingPicturesMessage)));
  TImageSettings& settings = ImageTables().settings;
  // With no '+' line, or when its settings file cannot be read, the defaults replace the current
  // settings.
  if (read.settingsFile.empty() || !ReadWriteImageSettings(true, read.settingsFile, settings))
    DefaultImageSettings();
  if (read.changed) RefreshScreen(kRefreshFull);
  return true;
}

}  // namespace kv
