// The difference of a roof body and a dormer box as the roof macros ask for it: a body of 48 faces
// (a 23-sided hall, its pyramid roof and its base in two halves) less a box of 12 triangles that
// enters one roof face and two walls. Milliseconds per BodyBoolean, the faces written beside it.
// Goal: under 20 ms. With OPENSCAD set to the program, the same two bodies go to it as polyhedra
// (`openscad -o out.off`) and its time per difference is reported beside ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "building/roofgeometry/body_boolean.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "geometry/tolerance.h"
#include "model3d/kern_dll.h"

namespace {

using namespace kv;
using TFace = std::vector<TVec3>;

constexpr int kSides = 23;
constexpr float kRadius = 5000, kWall = 3000, kApex = 7000;

std::vector<TFace> RoofBody() {
  std::vector<TVec3> ring;
  for (int i = 0; i < kSides; ++i) {
    const double a = 2 * std::numbers::pi * i / kSides;
    ring.push_back({float(kRadius * std::cos(a)), float(kRadius * std::sin(a)), 0});
  }
  std::vector<TFace> faces;
  const TVec3 apex{0, 0, kApex};
  for (int i = 0; i < kSides; ++i) {
    const TVec3 p = ring[i], q = ring[(i + 1) % kSides];
    faces.push_back({p, q, {q.x, q.y, kWall}, {p.x, p.y, kWall}});
    faces.push_back({{p.x, p.y, kWall}, {q.x, q.y, kWall}, apex});
  }
  TFace half1, half2;
  for (int i = 12; i >= 0; --i) half1.push_back(ring[i]);
  half2.push_back(ring[0]);
  for (int i = kSides - 1; i >= 12; --i) half2.push_back(ring[i]);
  faces.push_back(half1);
  faces.push_back(half2);
  return faces;
}

std::vector<TFace> DormerBox() {
  const float x0 = 2500, x1 = 6500, y0 = -1200, y1 = 1200, z0 = 2000, z1 = 4500;
  const TVec3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                      {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {3, 0, 4, 7}, {1, 2, 6, 5}};
  std::vector<TFace> faces;
  for (const auto& q : quads) {
    faces.push_back({c[q[0]], c[q[1]], c[q[2]]});
    faces.push_back({c[q[0]], c[q[2]], c[q[3]]});
  }
  return faces;
}

void AddBody(const std::vector<TFace>& faces, TEntityAddress layer, int set) {
  for (const TFace& f : faces) {
    TEntityRecord r;
    r.type = TEntityType::polygon;
    r.npnts = static_cast<std::int16_t>(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
      r.poly[i] = f[i];
      r.isln[i] = true;
    }
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
    AddEntity(r, CurrentEntityStyle(), layer);
    AddToSelectionSet(set, r);
  }
}

int ClearLayer(TEntityAddress address) {
  TLayerRecord layer;
  ReadLayer(address, layer);
  int n = 0;
  for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    at = r.next;
    DeleteEntity(r);
    ++n;
  }
  return n;
}

void WritePolyhedron(std::ofstream& out, const std::vector<TFace>& faces) {
  std::vector<TVec3> points;
  out << "polyhedron(points=[";
  for (const TFace& f : faces)
    for (const TVec3& p : f) {
      out << (points.empty() ? "" : ",") << "[" << p.x << "," << p.y << "," << p.z << "]";
      points.push_back(p);
    }
  out << "],faces=[";
  std::size_t at = 0;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    out << (k ? "," : "") << "[";
    // OpenSCAD wants its faces clockwise seen from outside.
    for (std::size_t i = faces[k].size(); i-- > 0;) out << at + i << (i ? "," : "");
    out << "]";
    at += faces[k].size();
  }
  out << "],convexity=4);\n";
}

void RoofLessDormer(benchmark::State& state) {
  testing::TDrawingFixture d(3);
  InstallSolidKernel();
  GeometryState().WorldPixelSize = 1;
  AddBody(RoofBody(), d.layers[0], 1);
  AddBody(DormerBox(), d.layers[1], 2);
  int faces = 0;
  for (auto _ : state) {
    if (BodyBoolean(1, 2, d.layers[2], kBodyDifference) != kBodyDone) {
      state.SkipWithError("the difference failed");
      break;
    }
    state.PauseTiming();
    faces = ClearLayer(d.layers[2]);
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  const char* openscad = std::getenv("OPENSCAD");
  if (openscad == nullptr) return;
  const std::string scad = "/tmp/kv_body_boolean_bench.scad";
  std::ofstream out(scad);
  out << "difference() {\n";
  WritePolyhedron(out, RoofBody());
  WritePolyhedron(out, DormerBox());
  out << "}\n";
  out.close();
  const std::string command = std::string(openscad) + " -q -o /tmp/kv_body_boolean_bench.off " + scad;
  constexpr int kRuns = 3;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i)
    if (std::system(command.c_str()) != 0) return;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["openscad_ms"] = ms / kRuns;
}
BENCHMARK(RoofLessDormer)->Unit(benchmark::kMillisecond);

}  // namespace
