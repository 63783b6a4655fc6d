#pragma once
// Walks a loaded glyph's strokes as the text renderer draws them, in font units and without a
// text's matrix, so that tests can measure what a font draws: the strokes with the pen down, where
// the pen ends, and whether every byte decoded (operands present, sub-shapes found and nested at
// most kMaxTraceDepth deep, at most kMaxTraceSteps codes in all, as sub-shapes that call others
// many times would otherwise take time that grows with the power of the depth). Arcs are traced as
// 64 chords a turn.
//
//   const TGlyphTrace t = TraceGlyph(font, 'A');
//   EXPECT_TRUE(t.complete); EXPECT_EQ(t.end, TTracePoint{36, 0});
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "annotation/fonts/vector_fonts.h"

namespace kv::testing {

struct TTracePoint {
  double x = 0, y = 0;
  friend bool operator==(const TTracePoint& a, const TTracePoint& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
  }
};

struct TGlyphTrace {
  std::vector<std::pair<TTracePoint, TTracePoint>> strokes;  // drawn with the pen down
  TTracePoint end;
  std::vector<std::uint8_t> subShapes;  // the codes called as sub-shapes, in order
  bool complete = true;
  std::string fault;  // what stopped the walk when it is not complete
  // The box of the strokes; all 0 without any.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

inline constexpr int kMaxTraceDepth = 8;
inline constexpr long kMaxTraceSteps = 20000;

namespace trace_detail {

constexpr double kDirections[16][2] = {{1, 0},   {1, .5},   {1, 1},   {.5, 1},  {0, 1},   {-.5, 1},
                                       {-1, 1},  {-1, .5},  {-1, 0},  {-1, -.5}, {-1, -1}, {-.5, -1},
                                       {0, -1},  {.5, -1},  {1, -1},  {1, -.5}};

struct TTracer {
  std::int16_t font = 0;
  TGlyphTrace trace;
  TTracePoint pen;
  double scale = 1;
  TTracePoint stack[4];
  int top = 0;
  long steps = 0;

  void Fail(const std::string& what) {
    if (trace.complete) trace.fault = what;
    trace.complete = false;
  }

  void MoveTo(TTracePoint to, bool down) {
    if (down) trace.strokes.push_back({pen, to});
    pen = to;
  }

  void Arc(double radius, double start, double end, bool clockwise, bool down) {
    const double r = radius * scale;
    const TTracePoint centre{pen.x - r * std::cos(start), pen.y - r * std::sin(start)};
    const TTracePoint last{centre.x + r * std::cos(end), centre.y + r * std::sin(end)};
    double from = clockwise ? end : start, to = clockwise ? start : end;
    while (to <= from) to += 2 * M_PI;
    if (down) {
      TTracePoint at{centre.x + r * std::cos(from), centre.y + r * std::sin(from)};
      for (double a = from + M_PI / 32; a < to; a += M_PI / 32) {
        const TTracePoint next{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
        trace.strokes.push_back({at, next});
        at = next;
      }
      trace.strokes.push_back({at, {centre.x + r * std::cos(to), centre.y + r * std::sin(to)}});
    }
    pen = last;
  }

  void Glyph(std::uint8_t code, bool down, int depth) {
    std::span<const std::uint8_t> bytes;
    if (depth > kMaxTraceDepth) return Fail("sub-shapes nested too deep at " + std::to_string(code));
    if (!VectorGlyphProgram(font, code, bytes)) return Fail("no strokes for " + std::to_string(code));
    std::size_t i = 0;
    const auto operand = [&](int& value) {
      if (i >= bytes.size()) return false;
      value = bytes[i++];
      return true;
    };
    const auto signedOperand = [&](int& value) {
      if (!operand(value)) return false;
      value = static_cast<std::int8_t>(value);
      return true;
    };
    while (i < bytes.size()) {
      if (++steps > kMaxTraceSteps) return Fail("more than " + std::to_string(kMaxTraceSteps) + " codes");
      const int op = bytes[i++];
      int a = 0, b = 0, c = 0, d = 0, e = 0;
      bool ok = true;
      if (op == 0) return;
      if (op == 1 || op == 2) {
        down = op == 1;
      } else if (op == 3) {
        if ((ok = operand(a)) && a != 0) scale /= a;
      } else if (op == 4) {
        if ((ok = operand(a))) scale *= a;
      } else if (op == 5) {
        stack[top] = pen;
        top = (top + 1) % 4;
      } else if (op == 6) {
        top = (top + 3) % 4;
        pen = stack[top];
      } else if (op == 7) {
        if ((ok = operand(a))) {
          trace.subShapes.push_back(static_cast<std::uint8_t>(a));
          Glyph(static_cast<std::uint8_t>(a), down, depth + 1);
        }
      } else if (op == 8) {
        if ((ok = signedOperand(a) && signedOperand(b))) MoveTo({pen.x + a * scale, pen.y + b * scale}, down);
      } else if (op == 9) {
        while ((ok = signedOperand(a) && signedOperand(b)) && (a != 0 || b != 0))
          MoveTo({pen.x + a * scale, pen.y + b * scale}, down);
      } else if (op == 10 || op == 11) {
        if (op == 11) ok = operand(a) && operand(b) && operand(c);
        ok = ok && operand(d) && operand(e);
        if (ok) {
          const double radius = op == 10 ? d : c * 256 + d;
          const bool cw = (e & 0x80) != 0;
          const int s = (e >> 4) & 7, n = e & 7;
          const int last = cw ? (s - n + 8) % 8 : (s + n) % 8;
          const int k = op == 11 && b != 0 ? 1 : 0;
          const double so = op == 11 ? a / 256.0 : 0, eo = op == 11 ? b / 256.0 : 0;
          const double start = (cw ? s - so : s + so) * M_PI / 4;
          const double end = (cw ? last - eo + k : last + eo - k) * M_PI / 4;
          Arc(radius, start, end, cw, down);
        }
      } else if (op >= 16) {
        const double length = op >> 4;
        MoveTo({pen.x + length * kDirections[op & 15][0] * scale, pen.y + length * kDirections[op & 15][1] * scale},
               down);
      }
      if (!ok) return Fail("code " + std::to_string(op) + " of " + std::to_string(code) + " lacks an operand");
    }
  }
};

}  // namespace trace_detail

// The glyph's walk from (0, 0) with the pen down. A sub-shape's own scale changes stay in force
// after it, as in the renderer; only the whole glyph's scale starts at 1.
inline TGlyphTrace TraceGlyph(std::int16_t font, std::uint8_t code) {
  trace_detail::TTracer tracer;
  tracer.font = font;
  tracer.Glyph(code, true, 0);
  TGlyphTrace trace = tracer.trace;
  trace.end = tracer.pen;
  bool first = true;
  for (const auto& [from, to] : trace.strokes) {
    for (const TTracePoint& p : {from, to}) {
      trace.minX = first ? p.x : std::min(trace.minX, p.x);
      trace.minY = first ? p.y : std::min(trace.minY, p.y);
      trace.maxX = first ? p.x : std::max(trace.maxX, p.x);
      trace.maxY = first ? p.y : std::max(trace.maxY, p.y);
      first = false;
    }
  }
  return trace;
}

}  // namespace kv::testing
