#pragma once
// A scripted solid kernel for the tests of the cuts, sections and clipping: the polygon Booleans
// answer the case, loops and holes a test gives, kernel polygons are split into fans of at most the asked
// number of points, and every call is recorded ("polyop 4 5 op 1", "init 40 holes 0", "faces 36",
// "free", "exit", ...). refuse makes the named operation fail ("polyop", "init", "hole", "faces").
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "database/ports/model3d.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeSolidKernel final : public testing::TPortFake<TSolidKernelPort> {
 public:
  std::vector<std::string> calls;
  std::set<std::string> refuse;
  std::uint16_t resultCase = kKernCrossing;
  std::vector<std::vector<TVec3>> loops;  // handed out in order after each KernPolyOp
  std::vector<std::vector<TVec3>> resultHoles;  // likewise, by KernPolyGetHole
  std::vector<TVec3> lastA, lastB;        // the outlines of the last KernPolyOp
  std::vector<std::vector<TVec3>> polygons;  // by handle - 1: outline then each hole's points appended
  std::vector<std::vector<std::vector<TVec3>>> holes;  // by handle - 1

  bool KernInitPolygon(std::int32_t& handle, const TVec3* points, const std::uint8_t*, std::uint16_t count,
                       std::uint16_t holeCount, std::uint16_t) override {
    calls.push_back("init " + std::to_string(count) + " holes " + std::to_string(holeCount));
    if (refuse.count("init")) return false;
    polygons.emplace_back(points, points + count);
    holes.emplace_back();
    handle = static_cast<std::int32_t>(polygons.size());
    return true;
  }
  bool KernAddHoleToPolygon(std::int32_t handle, const TVec3* points, const std::uint8_t*,
                            std::uint16_t count) override {
    calls.push_back("hole " + std::to_string(count));
    if (refuse.count("hole") || !Valid(handle)) return false;
    holes[handle - 1].emplace_back(points, points + count);
    return true;
  }
  bool KernRemoveHoles(std::int32_t handle) override {
    calls.push_back("remove holes");
    return Valid(handle) && !refuse.count("remove");
  }
  void KernFreePolygon(std::int32_t) override { calls.push_back("free"); }
  // A fan from the first point: pieces of at most mostPoints points sharing the first point.
  bool EnumerateSolidFaces(const TSolidFaceVisitor& visitor, std::int32_t handle,
                           std::uint16_t mostPoints) override {
    calls.push_back("faces " + std::to_string(mostPoints));
    if (refuse.count("faces") || !Valid(handle) || mostPoints < 3) return false;
    const std::vector<TVec3>& p = polygons[handle - 1];
    if (p.size() < 3) return false;
    for (std::size_t start = 1; start + 1 < p.size(); start += mostPoints - 2) {
      std::vector<TVec3> face{p[0]};
      std::vector<std::uint8_t> flags;
      for (std::size_t i = start; i < p.size() && face.size() < mostPoints; ++i) face.push_back(p[i]);
      // Outline edges keep flag 1, the fan's cuts from the first point have 0.
      for (std::size_t i = 0; i < face.size(); ++i) {
        const bool closing = i + 1 == face.size();
        const bool outline = i == 0 ? start == 1 : (closing ? start + face.size() - 1 == p.size() : true);
        flags.push_back(outline ? 1 : 0);
      }
      visitor(static_cast<std::uint16_t>(face.size()), face.data(), flags.data());
    }
    return true;
  }
  bool KernPolyOp(const TVec3* a, std::uint16_t countA, const TVec3* b, std::uint16_t countB,
                  std::uint16_t& operation, float) override {
    calls.push_back("polyop " + std::to_string(countA) + " " + std::to_string(countB) + " op " +
                    std::to_string(operation));
    if (refuse.count("polyop")) return false;
    lastA.assign(a, a + countA);
    lastB.assign(b, b + countB);
    operation = resultCase;
    next = 0;
    nextHole = 0;
    return true;
  }
  bool KernPolyGetLoop(const TVec3*& points, std::uint16_t& count) override {
    if (next >= loops.size()) return false;
    points = loops[next].data();
    count = static_cast<std::uint16_t>(loops[next].size());
    ++next;
    return true;
  }
  bool KernPolyGetHole(const TVec3*& points, std::uint16_t& count) override {
    if (nextHole >= resultHoles.size()) return false;
    points = resultHoles[nextHole].data();
    count = static_cast<std::uint16_t>(resultHoles[nextHole].size());
    ++nextHole;
    return true;
  }
  bool KernExplodeExit() override {
    calls.push_back("exit");
    explodeVisitor = nullptr;
    return true;
  }

  // The explode: "explode mode 1", "solid 4 -10 10", "hole block 4 -10 10", "extra 5", "partial 0 0 0
  // 100 1 0" (from, fromJoined, fromMode, to, toJoined, toMode); each stretch hands out
  // explodeFaces, with explodeFlags when given (else every edge on).
  struct TBlock {
    std::vector<TVec3> points;
    std::vector<std::uint8_t> flags;
    float low = 0, high = 0;  // as passed: the kernel takes either order
  };
  struct TPartial {
    float from = 0, to = 0;
    bool fromJoined = false, toJoined = false;
    std::uint16_t fromMode = 0, toMode = 0;
  };
  std::vector<TBlock> solids, holeBlocks;
  std::vector<TPartial> partials;
  std::vector<float> extraDepths;
  std::vector<std::vector<TVec3>> explodeFaces;
  std::vector<std::vector<std::uint8_t>> explodeFlags;
  TSolidFaceVisitor explodeVisitor;

  bool KernExplodeInit(const TSolidFaceVisitor& visitor, float, std::uint16_t mode) override {
    calls.push_back("explode mode " + std::to_string(mode));
    if (refuse.count("explode")) return false;
    explodeVisitor = visitor;
    return true;
  }
  bool KernAddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, std::uint16_t count, float low,
                         float high) override {
    calls.push_back("solid " + std::to_string(count) + " " + Num(low) + " " + Num(high));
    solids.push_back(Block(profile, edgeFlags, count, low, high));
    return !refuse.count("solid");
  }
  bool KernAddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, std::uint16_t count, float low,
                        float high) override {
    calls.push_back("hole block " + std::to_string(count) + " " + Num(low) + " " + Num(high));
    holeBlocks.push_back(Block(profile, edgeFlags, count, low, high));
    return true;
  }
  void KernSetExtraDepth(float value) override {
    calls.push_back("extra " + Num(value));
    extraDepths.push_back(value);
  }
  bool KernCalcPartial(float from, bool fromJoined, std::uint16_t fromMode, float to, bool toJoined,
                       std::uint16_t toMode) override {
    calls.push_back("partial " + Num(from) + " " + std::to_string(fromJoined) + " " + std::to_string(fromMode) +
                    " " + Num(to) + " " + std::to_string(toJoined) + " " + std::to_string(toMode));
    partials.push_back({from, to, fromJoined, toJoined, fromMode, toMode});
    if (!explodeVisitor) return false;
    for (std::size_t i = 0; i < explodeFaces.size(); ++i) {
      const std::vector<TVec3>& face = explodeFaces[i];
      std::vector<std::uint8_t> on(face.size(), 1);
      const std::vector<std::uint8_t>& flags = i < explodeFlags.size() ? explodeFlags[i] : on;
      explodeVisitor(static_cast<std::uint16_t>(face.size()), face.data(), flags.data());
    }
    return true;
  }
  std::size_t Count(const std::string& call) const {
    std::size_t n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }
  static std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }

 private:
  static TBlock Block(const TVec3* profile, const std::uint8_t* flags, std::uint16_t count, float low, float high) {
    TBlock b;
    b.points.assign(profile, profile + count);
    if (flags != nullptr) b.flags.assign(flags, flags + count);
    b.low = low;
    b.high = high;
    return b;
  }
  bool Valid(std::int32_t handle) const {
    return handle >= 1 && static_cast<std::size_t>(handle) <= polygons.size();
  }
  std::size_t next = 0;
  std::size_t nextHole = 0;
};

}  // namespace kv::testing
