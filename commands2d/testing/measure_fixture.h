#pragma once
// The ground of the measuring commands' tests: the geometry fixture's drawing (millimetres, entities
// on the first layer) with the measuring modes, and a stand-in for the text commands' point input
// (mode 253) that hands back the next point or key as the real one does.
#include <cstring>
#include <string>
#include <vector>

#include "commands2d/measure/area_volume.h"
#include "commands2d/measure/length_totals.h"
#include "commands2d/measure/measure_menu.h"
#include "commands2d/measure/measure_texts.h"
#include "commands2d/polylines/point_sequence.h"
#include "commands2d/testing/geometry_fixture.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/modes/mode_registry.h"

namespace kv::testing {

// The coordinate input of a 3D view (mode 1043): the next point given, lifted to the next height of
// the fixture's list.
inline std::vector<float>& SpaceHeights() {
  static std::vector<float> heights;
  return heights;
}

struct TTextPointStandIn {
  TPointRequest* caller;
  std::int32_t asked;
  TPointRequest input;
};

class TMeasureFixture : public TGeometryFixture {
 protected:
  TMeasureFixture() { Fresh(); }

  void Fresh() {
    TGeometryFixture::Fresh();
    RegisterPointSequenceModes();
    RegisterMeasureMenuMode();
    RegisterLengthTotalsMode();
    RegisterAreaVolumeMode();
    RegisterMode(kTextPointMode, DefineMode<TTextPointStandIn, TPointRequest*>(
                                     [](TTextPointStandIn& s, TPointRequest* caller) -> std::int16_t {
                                       s.caller = caller;
                                       std::int16_t result = kModeLeave;
                                       s.input = TPointRequest{};
                                       RequestGetPoint(kKeepDisplayMode, s.input, result);
                                       return result;
                                     },
                                     [](TTextPointStandIn& s, TPointRequest*) -> std::int16_t {
                                       if (s.caller != nullptr) *s.caller = s.input;
                                       return kModeLeave;
                                     }));
    SpaceHeights().clear();
    RegisterMode(1043, DefineMode<TTextPointStandIn, TPointRequest*>(
                           [](TTextPointStandIn& s, TPointRequest* caller) -> std::int16_t {
                             s.caller = caller;
                             std::int16_t result = kModeLeave;
                             s.input = TPointRequest{};
                             RequestGetPoint(kKeepDisplayMode, s.input, result);
                             return result;
                           },
                           [](TTextPointStandIn& s, TPointRequest*) -> std::int16_t {
                             if (s.input.kind == kPointGiven && !SpaceHeights().empty()) {
                               s.input.point[2] = SpaceHeights().front();
                               SpaceHeights().erase(SpaceHeights().begin());
                             }
                             if (s.caller != nullptr) *s.caller = s.input;
                             return kModeLeave;
                           }));
  }

  // A polyline on the first layer, with holes.
  TEntityRecord Polyline(const std::vector<TPathPoint>& outline, bool closed,
                         const std::vector<std::vector<TPathPoint>>& holes = {}, float base = 0, float top = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const TPathChain path = BuildPath(outline);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = closed;
    r.base = base;
    r.hite = top;
    r = Add(r);
    for (const auto& hole : holes) {
      TEntityRecord sub;
      EXPECT_TRUE(AddSubContour(r, sub));
      const TPathChain chain = BuildPath(hole);
      sub.firstVertex = chain.head;
      sub.lastVertex = chain.tail;
      EXPECT_TRUE(WriteSubContour(sub));
    }
    UpdateEntity(r);
    ReadEntity(r, r.addr);
    return r;
  }
  static std::vector<TPathPoint> Square(float x, float y, float side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  }

  // The texts on the first layer.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const TEntityRecord& r : OfType(TEntityType::chars)) out.push_back(r.txt.Str());
    return out;
  }
  // The value as the commands show lengths.
  static std::string Length(double units) {
    TShortString text;
    FormatCurrentLength(text, static_cast<float>(units));
    return text.Str();
  }
  std::string LastInputLine() {
    const std::vector<std::string> lines = h().InputLines();
    return lines.empty() ? std::string() : lines.back();
  }
  // The last input line that begins with the message (a result line; the prompt of the next
  // input follows it).
  std::string LastLineOf(int message) {
    const std::string tag = "{" + std::to_string(message) + "}";
    const std::vector<std::string> lines = h().InputLines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind(tag, 0) == 0) return *it;
    return std::string();
  }
  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
};

}  // namespace kv::testing
