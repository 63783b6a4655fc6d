#include "drivers/rezuvude/roof_frame.h"

#include <algorithm>
#include <cmath>

namespace kv::rezuvude {
namespace {

constexpr double kFlat = 1e-6;      // a face whose normal leans less than this has no fall line
constexpr double kSame = 1e-4;      // metres: two corners are one
constexpr double kShortest = 0.05;  // metres: a shorter piece of timber is left out

TPoint Sub(const TPoint& a, const TPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TPoint Add(const TPoint& a, const TPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TPoint Scale(const TPoint& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const TPoint& a, const TPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TPoint Cross(const TPoint& a, const TPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const TPoint& a) { return std::sqrt(Dot(a, a)); }
TPoint Unit(const TPoint& a) {
  const double n = Norm(a);
  return n > 0 ? Scale(a, 1 / n) : TPoint{};
}
bool Same(const TPoint& a, const TPoint& b) {
  return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame && std::fabs(a.z - b.z) < kSame;
}

// Newell's normal of a loop, pointing up.
TPoint UpNormal(const std::vector<TPoint>& loop) {
  TPoint n;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const TPoint& a = loop[i];
    const TPoint& b = loop[(i + 1) % loop.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  n = Unit(n);
  return n.z < 0 ? Scale(n, -1) : n;
}

// A face's plane and its directions: fall is the steepest way down in the face, along the
// horizontal line in the face, normal up.
struct TPlane {
  TPoint normal, fall, along, fallPlan;
  double d = 0;  // normal . p = d
  double low = 0, high = 0;
  bool sloped = false;
};

TPlane PlaneOf(const TFace& f) {
  TPlane p;
  p.normal = UpNormal(f.outline);
  p.d = Dot(p.normal, f.outline[0]);
  p.low = p.high = f.outline[0].z;
  for (const TPoint& q : f.outline) {
    p.low = std::min(p.low, q.z);
    p.high = std::max(p.high, q.z);
  }
  const double lean = std::hypot(p.normal.x, p.normal.y);
  p.sloped = lean > kFlat && p.normal.z > kFlat;
  if (!p.sloped) return p;
  p.fallPlan = {p.normal.x / lean, p.normal.y / lean, 0};
  p.along = {-p.fallPlan.y, p.fallPlan.x, 0};
  p.fall = Unit(Cross(p.along, p.normal));
  if (p.fall.z > 0) p.fall = Scale(p.fall, -1);
  return p;
}

double HeightOn(const TPlane& p, double x, double y) { return (p.d - p.normal.x * x - p.normal.y * y) / p.normal.z; }

// Where the plan line {q : (q - origin) . across = 0} runs inside the face less its holes: the
// parameters along `dir` from origin, in pairs.
std::vector<std::pair<double, double>> PlanSpans(const TFace& f, const TPoint& origin, const TPoint& dir,
                                                 const TPoint& across) {
  std::vector<double> cuts;
  const auto loop = [&](const std::vector<TPoint>& pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const TPoint a = Sub(pts[i], origin), b = Sub(pts[(i + 1) % pts.size()], origin);
      const double sa = a.x * across.x + a.y * across.y, sb = b.x * across.x + b.y * across.y;
      if ((sa <= 0 && sb > 0) || (sb <= 0 && sa > 0)) {
        const double t = sa / (sa - sb);
        cuts.push_back((a.x + (b.x - a.x) * t) * dir.x + (a.y + (b.y - a.y) * t) * dir.y);
      }
    }
  };
  loop(f.outline);
  for (const auto& h : f.holes) loop(h);
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::pair<double, double>> spans;
  for (std::size_t i = 0; i + 1 < cuts.size(); i += 2)
    if (cuts[i + 1] - cuts[i] > kShortest) spans.emplace_back(cuts[i], cuts[i + 1]);
  return spans;
}

bool InsidePlan(const TFace& f, double x, double y) {
  const auto in = [&](const std::vector<TPoint>& pts) {
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
      if ((pts[i].y > y) != (pts[j].y > y) &&
          x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        inside = !inside;
    return inside;
  };
  if (!in(f.outline)) return false;
  for (const auto& h : f.holes)
    if (in(h)) return false;
  return true;
}

TTimber Beam(int kind, const TPoint& from, const TPoint& to, const TPoint& up, double width, double thickness) {
  TTimber t;
  t.kind = kind;
  t.origin = from;
  t.axis[0] = Unit(Sub(to, from));
  t.axis[2] = Unit(Sub(up, Scale(t.axis[0], Dot(up, t.axis[0]))));
  t.axis[1] = Cross(t.axis[2], t.axis[0]);
  t.length = Norm(Sub(to, from));
  t.width = width;
  t.thickness = thickness;
  return t;
}

// The edges of all faces, each with the faces that have it.
struct TEdge {
  TPoint a, b;
  int faces = 0;
  bool top = false;  // the highest edge of a face it bounds
};

void AddEdge(std::vector<TEdge>& edges, const TPoint& a, const TPoint& b, bool top) {
  for (TEdge& e : edges)
    if ((Same(e.a, a) && Same(e.b, b)) || (Same(e.a, b) && Same(e.b, a))) {
      ++e.faces;
      e.top = e.top || top;
      return;
    }
  edges.push_back({a, b, 1, top});
}

}  // namespace

TRoofParameters DefaultRoofParameters() {
  TRoofParameters p;
  p.general = {0.30, 0.06, 0.15, 0, 0, 0.0};
  p.details = {1, 1, 1, 1, 0, 0, 0.30, 0.10, 0.20, 0.0};
  p.timber = {1, 1, 1, 1, 1, 1, 1.60, 2.40, 0.90, 0.10, 0.50};
  p.sizes = {0.08, 0.16, 0.06, 0.16, 0.10, 0.20, 0.14, 0.14, 0.14, 0.16, 0.14, 0.16, 0.10, 0.20};
  return p;
}

bool ComputeRoofFrame(const std::vector<TFace>& faces, const std::vector<TFootLine>& footLines,
                      const TRoofParameters& p, std::vector<TTimber>& timbers, const char*& error) {
  timbers.clear();
  const roofmod::TRoofTimber& k = p.timber;
  const roofmod::TRoofSizes& s = p.sizes;
  const double cover = p.general.DickeEindeckung;
  std::vector<TPlane> planes;
  std::vector<const TFace*> used;
  for (const TFace& f : faces) {
    if (f.outline.size() < 3) continue;
    for (const TPoint& q : f.outline)
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
        error = "Plocha střechy má neplatné souřadnice.";
        return false;
      }
    planes.push_back(PlaneOf(f));
    used.push_back(&f);
  }
  if (used.empty()) {
    error = "Střecha nemá žádnou plochu.";
    return false;
  }
  if (!(k.MaxSparrenAbstand > 0.05) || !std::isfinite(k.MaxSparrenAbstand)) {
    error = "Největší vzdálenost krokví musí být větší než 5 cm.";
    return false;
  }
  std::vector<std::vector<TTimber>> rafters(used.size());
  for (std::size_t i = 0; i < used.size(); ++i) {
    const TFace& f = *used[i];
    const TPlane& pl = planes[i];
    if (!pl.sloped) continue;
    // Rafters: across the face at equal steps no wider than the largest distance, the outer
    // ones kept off the face's ends by the gable distance.
    double lo = 1e300, hi = -1e300;
    for (const TPoint& q : f.outline) {
      const double u = q.x * pl.along.x + q.y * pl.along.y;
      lo = std::min(lo, u);
      hi = std::max(hi, u);
    }
    const double first = lo + k.AbstandOrtgangSparren, last = hi - k.AbstandOrtgangSparren;
    if (k.MitSparren && last > first) {
      const int steps = std::max(1, static_cast<int>(std::ceil((last - first) / k.MaxSparrenAbstand - 1e-9)));
      for (int j = 0; j <= steps; ++j) {
        const double u = first + (last - first) * j / steps;
        const TPoint origin = Scale(pl.along, u);
        for (const auto& [a, b] : PlanSpans(f, origin, pl.fallPlan, pl.along)) {
          TPoint top = Add(origin, Scale(pl.fallPlan, a)), foot = Add(origin, Scale(pl.fallPlan, b));
          top.z = HeightOn(pl, top.x, top.y);
          foot.z = HeightOn(pl, foot.x, foot.y);
          const TPoint down = Scale(pl.normal, -cover);
          rafters[i].push_back(Beam(kRafter, Add(top, down), Add(foot, down), pl.normal, s.SparrenBreite, s.SparrenDicke));
        }
      }
    }
    // The middle purlin: a horizontal line of the face at its height above the eaves.
    if (k.MitMittelpfetten && k.HoeheUKMittelpfetten > 0 && pl.low + k.HoeheUKMittelpfetten < pl.high) {
      const double z = pl.low + k.HoeheUKMittelpfetten + s.MittelpfettenDicke;
      // The plan offset of that height along the fall line.
      const TPoint any = f.outline[0];
      const double slope = -pl.fall.z / std::hypot(pl.fall.x, pl.fall.y);
      const double v0 = any.x * pl.fallPlan.x + any.y * pl.fallPlan.y;
      const double v = v0 - (z - any.z) / slope;
      const TPoint origin = Scale(pl.fallPlan, v);
      for (const auto& [a, b] : PlanSpans(f, origin, pl.along, pl.fallPlan)) {
        TPoint from = Add(origin, Scale(pl.along, a)), to = Add(origin, Scale(pl.along, b));
        from.z = to.z = z - (cover + s.SparrenDicke) / pl.normal.z;
        timbers.push_back(Beam(kMiddlePurlin, from, to, {0, 0, 1}, s.MittelpfettenBreite, s.MittelpfettenDicke));
      }
    }
  }
  // Collar beams: from each rafter at their height across to the face that falls the other way.
  if (k.MitKehlbalken && k.HoeheOKKehlbalken > 0) {
    for (std::size_t i = 0; i < used.size(); ++i) {
      for (const TTimber& r : rafters[i]) {
        const double z = planes[i].low + k.HoeheOKKehlbalken;
        const TPoint end = Add(r.origin, Scale(r.axis[0], r.length));
        if (!(z < r.origin.z && z > end.z)) continue;
        const TPoint at = Add(r.origin, Scale(r.axis[0], (r.origin.z - z) / (r.origin.z - end.z) * r.length));
        for (std::size_t o = i + 1; o < used.size(); ++o) {
          const TPlane& other = planes[o];
          if (!other.sloped || Dot(other.fallPlan, planes[i].fallPlan) > -0.999) continue;
          // Along the fall line, from the rafter to where the other face is as high.
          const TPoint dir = Scale(planes[i].fallPlan, -1);
          const double h0 = HeightOn(other, at.x, at.y) - cover / other.normal.z;
          const double dh = other.normal.x * dir.x + other.normal.y * dir.y;
          if (std::fabs(dh) < kFlat) continue;
          const double t = (h0 - z) * other.normal.z / dh;
          if (t <= kShortest) continue;
          TPoint to = Add(at, Scale(dir, t));
          to.z = z;
          if (!InsidePlan(*used[o], to.x, to.y)) continue;
          timbers.push_back(Beam(kCollarBeam, at, to, {0, 0, 1}, s.KehlbalkenBreite, s.KehlbalkenDicke));
          break;
        }
      }
    }
  }
  for (auto& face : rafters) timbers.insert(timbers.end(), face.begin(), face.end());
  // Ridge purlins and hip rafters from the edges the faces share.
  std::vector<TEdge> edges;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const auto& o = used[i]->outline;
    for (std::size_t j = 0; j < o.size(); ++j) {
      const TPoint& a = o[j];
      const TPoint& b = o[(j + 1) % o.size()];
      if (Same(a, b)) continue;
      const bool top = std::fabs(a.z - planes[i].high) < kSame && std::fabs(b.z - planes[i].high) < kSame &&
                       planes[i].high - planes[i].low > kSame;
      AddEdge(edges, a, b, top);
    }
  }
  for (const TEdge& e : edges) {
    const double rise = std::fabs(e.a.z - e.b.z);
    const double run = std::hypot(e.a.x - e.b.x, e.a.y - e.b.y);
    if (k.MitFirstpfetten && rise < kSame && e.top && run > kShortest) {
      TPoint a = e.a, b = e.b;
      a.z = b.z = e.a.z - cover - s.SparrenDicke;
      timbers.push_back(Beam(kRidgePurlin, a, b, {0, 0, 1}, s.FirstpfettenBreite, s.FirstpfettenDicke));
    } else if (k.MitGratsparren && rise >= kSame && e.faces >= 2) {
      const TPoint& high = e.a.z > e.b.z ? e.a : e.b;
      const TPoint& low = e.a.z > e.b.z ? e.b : e.a;
      const TPoint down{0, 0, -cover};
      timbers.push_back(Beam(kHipRafter, Add(high, down), Add(low, down), {0, 0, 1}, s.GratsparrenBreite,
                             s.GratsparrenDicke));
    }
  }
  // Foot purlins: along each line, kept off it inwards by the wall distance, their top the given
  // distance under the rafters' top at the eaves.
  if (k.MitFusspfetten) {
    double eaves = 1e300;
    for (const TPlane& pl : planes) eaves = std::min(eaves, pl.low);
    for (const TFootLine& line : footLines) {
      const TPoint a{line.x1, line.y1, 0}, b{line.x2, line.y2, 0};
      const double run = Norm(Sub(b, a));
      if (!(run > kShortest) || !std::isfinite(run)) continue;
      TPoint dir = Scale(Sub(b, a), 1 / run);
      TPoint in{-dir.y, dir.x, 0};
      // Inwards is where a face lies.
      const TPoint mid = Scale(Add(a, b), 0.5);
      bool inside = false;
      for (const TFace* f : used) inside = inside || InsidePlan(*f, mid.x + in.x * 0.2, mid.y + in.y * 0.2);
      if (!inside) in = Scale(in, -1);
      const TPoint shift = Scale(in, line.wallDistance + s.FusspfettenBreite / 2);
      TPoint from = Add(a, shift), to = Add(b, shift);
      from.z = to.z = eaves - cover - line.topDistance;
      timbers.push_back(Beam(kFootPurlin, from, to, {0, 0, 1}, s.FusspfettenBreite, s.FusspfettenDicke));
    }
  }
  return true;
}

}  // namespace kv::rezuvude
