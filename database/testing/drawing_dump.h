#pragma once
// A structural text of the drawing for tests that compare a drawing with itself at another time
// (undo all, redo all): the layers of the list in list order, then the scratch layer, each with its
// entities in chain order; every entity with its type, number (index), header, body, child chains
// and attributes; then the members of selection sets 0 to 7. Left out is everything that may
// differ between two equal drawings: addresses (of records, links, chain ends, definitions),
// the layers' extents, counters (entity counts, the last number given on a layer, the store's
// counts) and sets 8 to 15, which are scratch sets of the program.
//
// Holes and sub-contours are unordered lists: each is written as one block, and the blocks are
// sorted by their text, because re-creating an owner brings them back in another order. Vertex
// chains, wall items and wall-dimension points keep their order, which carries meaning. A hole or
// sub-contour takes its owner's style (and a sub-contour its owner's heights) whenever it is made,
// by an edit or by replaying one, so its copy of them is the owner's business and left out.
//
// Reals. A move there and back leaves a coordinate a few units in the last place away from where
// it was, so reals are written rounded: to 1/1000 of a unit below 4096, to 1/100 below 65536, to
// 1/10 below 10^6 and to six significant digits beyond (never finer than the single's own
// precision allows), without trailing zeros, and -0 as 0. Integers and stored bytes are written
// exactly. A value that lies near a rounding boundary can still round the other way, so compare
// two dumps with DumpDifferences, which takes two reals as equal when they differ by at most
// their rounding step (at the larger magnitude) plus 2e-6 of that magnitude. Equal drawings
// give equal texts; DumpDifferences answers the lines that differ, empty when none do.
//
//   const std::string before = kv::testing::DumpDrawing();
//   ...  // edit, undo
//   EXPECT_EQ(kv::testing::DumpDifferences(before, kv::testing::DumpDrawing()), "");
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/entity_describe.h"

namespace kv::testing {

// ---- Reals ---------------------------------------------------------------------------------------

// The step a real of magnitude m is rounded to.
inline double DumpRoundingStep(double m) {
  if (m < 4096) return 0.001;
  if (m < 65536) return 0.01;
  if (m < 1e6) return 0.1;
  return m * 1e-5;
}

inline std::string DumpReal(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  const double m = std::fabs(v);
  char buffer[48];
  if (m >= 1e6) {
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
  }
  const int decimals = m < 4096 ? 3 : m < 65536 ? 2 : 1;
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

namespace dump_detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A value of the entity texts (entity_describe.h) as the dump writes it: reals (written there with
// "%.9g": a point, a decimal point, an exponent, inf or nan) rounded; integers, flags and the
// upper-case hex of stored bytes as they stand.
inline std::string DumpValue(std::string_view value) {
  if (value.empty() || value == "true" || value == "false") return std::string(value);
  if (value.front() == '(' && value.back() == ')') {
    std::string text = "(";
    std::string_view rest = value.substr(1, value.size() - 2);
    while (true) {
      const std::size_t comma = rest.find(", ");
      text += DumpValue(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      text += ", ";
      rest = rest.substr(comma + 2);
    }
    return text + ")";
  }
  bool integer = true, real = true;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool sign = c == '-' && i == 0;
    integer = integer && (IsDigit(c) || sign);
    real = real && (IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e');
  }
  if (integer) return value == "-0" ? "0" : std::string(value);
  if (real || value == "inf" || value == "-inf" || value == "nan" || value == "-nan") {
    return DumpReal(std::strtod(std::string(value).c_str(), nullptr));
  }
  return std::string(value);
}

// Bytes as a quoted text: printable ASCII as it stands, every other byte as \xHH.
inline std::string Quoted(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += ch;
    } else {
      text += "\\x";
      text += digits[c >> 4];
      text += digits[c & 15];
    }
  }
  return text + "\"";
}

inline std::string LayerName(const char (&name)[kLayerNameSize]) {
  std::string_view view(name, kLayerNameSize);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  return Quoted(view);
}

inline std::string Point(const TVec3& p) {
  return "(" + DumpReal(p.x) + ", " + DumpReal(p.y) + ", " + DumpReal(p.z) + ")";
}

inline std::string Address(TEntityAddress a) {
  return IsNilAddress(a) ? std::string("nil") : std::to_string(a.block) + ":" + std::to_string(a.offset);
}

// Lines of DescribeEntity that the dump leaves out or writes itself: addresses, and the type, the
// number and the selection word, which go into the heading.
inline bool LeftOut(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "type",      "index",    "ss",        "addr",     "next",      "prev",      "layer",     "attrHead",
      "attrTail",  "firstVertex", "lastVertex", "firstVoid", "lastVoid", "firstHole", "lastHole", "firstItem",
      "lastItem",  "firstSub1", "lastSub1", "firstSub2", "lastSub2", "ownerWall", "defAddr"};
  for (const std::string_view n : kNames) {
    if (n == name) return true;
  }
  return false;
}

// What a hole or sub-contour copies from its owner when it is made.
inline bool OwnersCopy(std::string_view name, TEntityType type) {
  static constexpr std::string_view kStyle[] = {"linetype", "width", "factor", "ovrshut", "attr", "color"};
  for (const std::string_view n : kStyle) {
    if (n == name) return true;
  }
  return type == TEntityType::polyline && (name == "base" || name == "hite");
}

}  // namespace dump_detail

// ---- The dump ------------------------------------------------------------------------------------

class TDrawingDumper {
 public:
  std::string Dump() {
    text_.clear();
    where_.clear();
    TRecordStore& store = DrawingStore();
    limit_ = StoreWalkLimit(store);
    text_ += "drawing\n";
    Attributes(store, DrawingSettings().AttributeHead(), "  ");
    const TDrawingState& state = DrawingState();
    TEntityAddress at = state.firstLayer;
    for (int ordinal = 0; ordinal < limit_ && !IsNilAddress(at); ++ordinal) {
      TLayerRecord layer;
      if (!ReadLayer(at, layer)) {
        text_ += "unreadable layer\n";
        break;
      }
      Layer(layer, ordinal, "layer ");
      at = layer.next;
    }
    if (!IsNilAddress(state.scratchLayer)) {
      TLayerRecord scratch;
      if (ReadLayer(state.scratchLayer, scratch)) {
        Layer(scratch, kScratchOrdinal, "scratch layer ");
      } else {
        text_ += "unreadable scratch layer\n";
      }
    }
    for (int n = 0; n < 8; ++n) SelectionSet(n);
    return std::move(text_);
  }

 private:
  static constexpr int kScratchOrdinal = 1 << 30;
  using TKey = std::uint32_t;
  static TKey Key(TEntityAddress a) {
    return (static_cast<TKey>(static_cast<std::uint16_t>(a.block)) << 16) | static_cast<std::uint16_t>(a.offset);
  }

  struct TPlace {
    int ordinal;
    int position;  // 1 = the first of the chain
  };

  void Layer(const TLayerRecord& layer, int ordinal, const char* heading) {
    const std::string name = dump_detail::LayerName(layer.name);
    names_[ordinal] = name;
    text_ += heading + name + " color=" + std::to_string(layer.color) + " visible=" + std::to_string(layer.Visible) +
             " owned=" + std::to_string(layer.owneratr) + " onoff=" + std::to_string(layer.onoff) +
             " group=" + std::to_string(layer.group) + " snapgrid=" + std::to_string(layer.snapgrid) + "\n";
    text_ += "  grid " + dump_detail::Point(layer.gridorg) + " " + dump_detail::Point(layer.showdivs) + " " +
             dump_detail::Point(layer.shw1divs) + " " + dump_detail::Point(layer.snapdivs) + " reference " +
             dump_detail::Point(layer.refpnt) + "\n";
    Attributes(*(layer.store ? layer.store : &DrawingStore()), layer.attrHead, "  ");
    TEntityAddress at = layer.first;
    for (int position = 1; position <= limit_ && !IsNilAddress(at); ++position) {
      if (!ReadEntity(record_, at)) {
        text_ += "  unreadable entity\n";
        return;
      }
      where_[Key(at)] = TPlace{ordinal, position};
      Entity(text_, record_, "  ", "entity");
      at = record_.next;
    }
  }

  // The heading (type, number, sets 0-7), the header and body lines, the children, the attributes.
  void Entity(std::string& out, const TEntityRecord& r, const std::string& indent, const char* kind) {
    Record(out, r, indent, kind);
    TRecordStore& store = r.store ? *r.store : DrawingStore();
    const std::string inner = indent + "  ";
    switch (r.type) {
      case TEntityType::polygon:
      case TEntityType::slab3d: {
        std::vector<std::string> holes;
        ForEachHole(store, r.firstHole, [&](const TEntityRecord& hole) {
          std::string block;
          Record(block, hole, inner, "hole", true);
          Attributes(block, store, hole.attrHead, inner + "  ");
          holes.push_back(std::move(block));
          return true;
        });
        Unordered(out, holes);
        break;
      }
      case TEntityType::polyline: {
        Path(out, store, r.firstVertex, inner);
        std::vector<std::string> voids;
        TEntityAddress at = r.firstVoid;
        for (int i = 0; i < limit_ && !IsNilAddress(at); ++i) {
          TEntityRecord contour;
          if (!ReadSubContour(contour, at, store)) {
            voids.push_back(inner + "unreadable sub-contour\n");
            break;
          }
          std::string block;
          Record(block, contour, inner, "sub-contour", true);
          Path(block, store, contour.firstVertex, inner + "  ");
          Attributes(block, store, contour.attrHead, inner + "  ");
          voids.push_back(std::move(block));
          at = contour.next;
        }
        Unordered(out, voids);
        break;
      }
      case TEntityType::revsurf: Path(out, store, r.firstVertex, inner); break;
      case TEntityType::wall:
        ForEachWallItem(r, [&](const TEntityRecord& item) {
          Record(out, item, inner, "item");
          Attributes(out, store, item.attrHead, inner + "  ");
          return true;
        });
        break;
      case TEntityType::wallDim:
        DimensionPoints(out, store, r.firstSub1, inner, "points 1");
        DimensionPoints(out, store, r.firstSub2, inner, "points 2");
        break;
      default: break;
    }
    Attributes(out, store, r.attrHead, inner);
  }

  static void Unordered(std::string& out, std::vector<std::string>& blocks) {
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& block : blocks) out += block;
  }

  // With ownersCopy, the fields a hole or sub-contour copies from its owner are left out.
  static void Record(std::string& out, const TEntityRecord& r, const std::string& indent, const char* kind,
                     bool ownersCopy = false) {
    out += indent;
    out += kind;
    out += " type=" + std::to_string(static_cast<int>(r.type)) + " index=" + std::to_string(r.index) + " sets=";
    bool any = false;
    for (int n = 0; n < 8; ++n) {
      if (((r.ss >> n) & 1) == 0) continue;
      if (any) out += ',';
      out += static_cast<char>('0' + n);
      any = true;
    }
    if (!any) out += '-';
    out += '\n';
    const std::string text = DescribeEntity(r);
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const std::size_t equals = line.find('=');
      const std::string_view name = line.substr(0, equals);
      if (equals == std::string_view::npos || dump_detail::LeftOut(name) ||
          (ownersCopy && dump_detail::OwnersCopy(name, r.type))) {
        continue;
      }
      out += indent;
      out += "  ";
      out += name;
      out += '=';
      out += dump_detail::DumpValue(line.substr(equals + 1));
      out += '\n';
    }
  }

  void Path(std::string& out, TRecordStore& store, TEntityAddress head, const std::string& indent) {
    WalkPath(store, head, [&](const TPathCursor& c) {
      out += indent + "vertex kind=" + std::to_string(c.kind) + " tag=" + std::to_string(c.tag) + " " +
             dump_detail::Point(c.pnt) + " bulge=" + DumpReal(c.bulge) + "\n";
      return true;
    });
  }

  void DimensionPoints(std::string& out, TRecordStore& store, TEntityAddress head, const std::string& indent,
                       const char* heading) {
    out += indent + heading + "\n";
    TEntityAddress at = head;
    for (int i = 0; i < limit_ && !IsNilAddress(at); ++i) {
      TWallDimSub sub;
      InitWallDimSub(sub);
      if (!ReadWallDimSubIn(sub, at, store)) {
        out += indent + "  unreadable point\n";
        return;
      }
      // The two positions as reals, the rest of what the point holds as its bytes.
      TFieldText t;
      t.Bytes("bytes", sub.image.bytes + kWallDimSubJournalFrom + 8, kWallDimSubSize - kWallDimSubJournalFrom - 8);
      out += indent + "  point " + DumpReal(sub.FirstPosition()) + " " + DumpReal(sub.SecondPosition()) + " " +
             t.Result();
      at = sub.Next();
    }
  }

  void Attributes(TRecordStore& store, TEntityAddress head, const std::string& indent) {
    Attributes(text_, store, head, indent);
  }

  void Attributes(std::string& out, TRecordStore& store, TEntityAddress head, const std::string& indent) {
    using dump_detail::Point;
    using dump_detail::Quoted;
    TEntityAddress at = head;
    for (int i = 0; i < limit_ && !IsNilAddress(at); ++i) {
      TAttributeRecord a;
      if (!ReadAttributeIn(a, store, at)) {
        out += indent + "unreadable attribute\n";
        return;
      }
      out += indent + "attribute kind=" + std::to_string(a.typ) + " name=" + Quoted(a.name) +
             " state=" + std::to_string(a.state);
      if (a.visible) {
        out += " shown color=" + std::to_string(a.txtcolor) + " at " + Point(a.positn) + " size=" + DumpReal(a.txtsize) +
               " angle=" + DumpReal(a.txtang) + " slant=" + DumpReal(a.txtslant) +
               " aspect=" + DumpReal(a.txtaspect);
      }
      out += " value=";
      switch (a.typ) {
        case kAttrInteger: out += std::to_string(a.Int); break;
        case kAttrReal: out += DumpReal(a.rl); break;
        case kAttrString: out += Quoted(a.str); break;
        case kAttrDistance: out += DumpReal(a.Dis); break;
        case kAttrAngle: out += DumpReal(a.Ang); break;
        case kAttrPoint: out += Point(a.Pnt); break;
        // The value of an address attribute is data: nothing keeps it up to date.
        case kAttrAddress: out += dump_detail::Address(a.Adr); break;
        case kAttrDatabaseLink:
          out += Quoted(a.db_name) + " " + Quoted(a.db_extension) + " " + std::to_string(a.db_type) + " " +
                 std::to_string(a.art_type) + " " + Quoted(a.art_name);
          break;
        case kAttrDynamicString: out += Quoted(a.font) + " " + Quoted(a.str); break;
        default: break;
      }
      out += '\n';
      at = a.next;
    }
  }

  void SelectionSet(int n) {
    std::vector<std::pair<int, int>> members;
    int unknown = 0;
    TSelectionCursor cursor;
    TEntityAddress at = FirstSelectionMember(n, cursor);
    for (std::int64_t i = 0; i < std::int64_t{limit_} * kSelectionSlots && !IsNilAddress(at); ++i) {
      const auto found = where_.find(Key(at));
      if (found == where_.end()) {
        ++unknown;
      } else {
        members.emplace_back(found->second.ordinal, found->second.position);
      }
      at = NextSelectionMember(cursor);
    }
    std::sort(members.begin(), members.end());
    text_ += "set " + std::to_string(n) + ":";
    for (const auto& [ordinal, position] : members) text_ += " " + names_[ordinal] + "#" + std::to_string(position);
    if (unknown > 0) text_ += " and " + std::to_string(unknown) + " members in no layer";
    text_ += '\n';
  }

  std::string text_;
  std::int32_t limit_ = 0;
  std::unordered_map<TKey, TPlace> where_;  // every entity of a layer chain: its layer and position
  std::unordered_map<int, std::string> names_;
  TEntityRecord record_;
};

inline std::string DumpDrawing() { return TDrawingDumper().Dump(); }

// The dump without the named layer's block (name as the dump writes it, e.g. "L2"): what a run
// that may only add to that layer must leave as it was.
inline std::string DumpDrawingOffLayer(const std::string& layerName) {
  const std::string all = DumpDrawing();
  const std::string skipped = "layer \"" + layerName + "\"";
  std::string out;
  bool skip = false;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    end = end == std::string::npos ? all.size() : end + 1;
    const std::string line = all.substr(at, end - at);
    at = end;
    if (line.rfind("layer ", 0) == 0 || line.rfind("scratch layer", 0) == 0 || line.rfind("set ", 0) == 0) {
      skip = line.rfind(skipped, 0) == 0;
    }
    if (!skip) out += line;
  }
  return out;
}

// ---- Comparing two dumps -------------------------------------------------------------------------

namespace dump_detail {

struct TToken {
  std::string_view text;
  bool number = false;
  bool real = false;
};

// Splits at numbers: an optional minus sign, digits, optionally a fraction and a lower-case
// exponent. The upper-case hex of stored bytes splits the same way on both sides, and its digit
// runs compare exactly, as integers do.
inline std::vector<TToken> Tokens(std::string_view line) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    const bool sign = line[i] == '-' && i + 1 < line.size() && IsDigit(line[i + 1]);
    if (IsDigit(line[i]) || sign) {
      bool real = false;
      if (sign) ++i;
      while (i < line.size() && IsDigit(line[i])) ++i;
      if (i + 1 < line.size() && line[i] == '.' && IsDigit(line[i + 1])) {
        real = true;
        ++i;
        while (i < line.size() && IsDigit(line[i])) ++i;
      }
      if (i + 2 < line.size() && line[i] == 'e' && (line[i + 1] == '+' || line[i + 1] == '-') &&
          IsDigit(line[i + 2])) {
        real = true;
        i += 2;
        while (i < line.size() && IsDigit(line[i])) ++i;
      }
      tokens.push_back({line.substr(start, i - start), true, real});
    } else {
      while (i < line.size() && !IsDigit(line[i]) &&
             !(line[i] == '-' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
        ++i;
      }
      tokens.push_back({line.substr(start, i - start), false, false});
    }
  }
  return tokens;
}

inline bool SameReal(std::string_view a, std::string_view b) {
  const double x = std::strtod(std::string(a).c_str(), nullptr);
  const double y = std::strtod(std::string(b).c_str(), nullptr);
  const double m = std::max(std::fabs(x), std::fabs(y));
  return std::fabs(x - y) <= 1.01 * DumpRoundingStep(m) + 2e-6 * m;
}

inline bool SameLine(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::vector<TToken> x = Tokens(a), y = Tokens(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].text == y[i].text) continue;
    if (!x[i].number || !y[i].number || (!x[i].real && !y[i].real) || !SameReal(x[i].text, y[i].text)) return false;
  }
  return true;
}

inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text = text.substr(end + 1);
  }
  return lines;
}

}  // namespace dump_detail

// Empty when the two dumps are equal line by line, reals within their tolerance. Otherwise the
// lines that differ: between the longest equal beginning and end, "-" for the first dump's lines
// and "+" for the second's, each with its line number; where both hold as many lines there, only
// the pairs that differ. At most `most` lines of each are shown.
inline std::string DumpDifferences(std::string_view before, std::string_view after, std::size_t most = 60) {
  using dump_detail::SameLine;
  const std::vector<std::string_view> a = dump_detail::Lines(before), b = dump_detail::Lines(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && SameLine(a[head], b[head])) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && SameLine(a[a.size() - 1 - tail], b[b.size() - 1 - tail])) {
    ++tail;
  }
  if (head + tail == a.size() && head + tail == b.size()) return "";
  std::string text;
  std::size_t shown = 0;
  auto line = [&](char sign, std::size_t n, std::string_view content) {
    if (shown++ < 2 * most) text += sign + std::to_string(n + 1) + ": " + std::string(content) + "\n";
  };
  if (a.size() == b.size()) {
    for (std::size_t i = head; i < a.size() - tail; ++i) {
      if (SameLine(a[i], b[i])) continue;
      line('-', i, a[i]);
      line('+', i, b[i]);
    }
  } else {
    for (std::size_t i = head; i < a.size() - tail; ++i) line('-', i, a[i]);
    for (std::size_t i = head; i < b.size() - tail; ++i) line('+', i, b[i]);
  }
  if (shown > 2 * most) text += "... and " + std::to_string(shown - 2 * most) + " lines more\n";
  return text;
}

}  // namespace kv::testing
