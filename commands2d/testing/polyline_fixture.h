#pragma once
// The ground of the polyline commands' tests: polylines, lines and arcs put on the first layer, and
// the polylines there described as text ("C 0,0 100,0/0.4142 ..." : closed or open, then each
// vertex with the bulge of an arc segment), so that a case compares its outcome in one line.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"

namespace kv::testing {

inline std::string PathText(TEntityAddress head) {
  std::string out;
  for (const TPathCursor& c : ReadPath(head)) {
    char text[96];
    const auto round = [](float v) { return std::round(v * 100) / 100 + 0.0; };
    if (IsArcSegment(c)) {
      std::snprintf(text, sizeof text, " %g,%g/%.4f", round(c.pnt.x), round(c.pnt.y), c.bulge);
    } else {
      std::snprintf(text, sizeof text, " %g,%g", round(c.pnt.x), round(c.pnt.y));
    }
    out += text;
  }
  return out;
}

// The polyline's outline, then each hole's in brackets.
inline std::string PolylineText(const TEntityRecord& r) {
  std::string out = (r.pclos ? "C" : "O") + PathText(r.firstVertex);
  for (TEntityAddress at = r.firstVoid; !IsNilAddress(at);) {
    TEntityRecord sub;
    if (!ReadSubContour(sub, at, DrawingStore())) break;
    out += " [" + PathText(sub.firstVertex).substr(1) + "]";
    at = sub.next;
  }
  return out;
}

class TPolylineFixture : public TConstructionFixture {
 protected:
  TEntityRecord Add(TEntityRecord r, int layer = 0) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[layer]));
    EnsureEntityNumber(r);
    UpdateEntity(r);
    CloseAllLayerGroups();
    ReadEntity(r, r.addr);
    return r;
  }
  TEntityRecord Polyline(const std::vector<TPathPoint>& points, bool closed = true, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const TPathChain path = BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = closed;
    return Add(r, layer);
  }
  TEntityRecord Line(TVec3 from, TVec3 to, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = from;
    r.pt2 = to;
    return Add(r, layer);
  }
  TEntityRecord Arc(TVec3 centre, float radius, float start, float end, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = centre;
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r, layer);
  }
  std::vector<TEntityRecord> Of(TEntityType type, int layer = 0) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[layer])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    }
    return out;
  }
  // Every polyline of the layer as text, in chain order.
  std::vector<std::string> Polylines(int layer = 0) {
    std::vector<std::string> out;
    for (const TEntityRecord& r : Of(TEntityType::polyline, layer)) out.push_back(PolylineText(r));
    return out;
  }
  void Press(std::int16_t key) {
    h().Key(key);
    h().Run();
  }
  void Pick(float x, float y) {
    h().Point(x, y);
    h().Run();
  }
  // Info messages through the engine's port and info-line texts that begin with the message.
  int Infos(std::int16_t message) {
    const std::string tag = "info " + std::to_string(message);
    int n = static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag));
    const std::string shown = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.rfind(shown, 0) == 0) ++n;
    return n;
  }
};

inline std::vector<TPathPoint> Square(float x, float y, float s) {
  return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

}  // namespace kv::testing
