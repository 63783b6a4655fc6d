/*
 * Turns the bytes of a text DXF into groups, sorts them into tables, blocks and entities, and then
 * answers queries on these. Open must come first: it fills the lists the other methods read.
 * Entities stay as spans of group indexes until NextEntity has a record built for one, after
 * StartSpace has picked model or paper space. SetFactor and SetMove change no stored coordinates;
 * they are applied when a result is given out. The list methods return one block, owned by the
 * caller, whose records are chained by byte offsets.
 */
#include "drivers/rududor/dxf_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "drivers/dxf_groups/dxf_groups.h"
#include "drivers/rududor/dxf_build.h"

namespace kv::dxf {

using namespace dxfin;

// Binary DXF and DWG are refused before any member changes, with a message for the user. For text
// the order of steps matters: header, then tables and objects, then blocks and entities, then the
// binding of hatches. A damaged file still returns true, with cut_ and stopLine_ set.
bool TDxfFile::Open(TFileBytes bytes, std::string& error) {
  switch (ClassifyInput(std::string_view(bytes.data(), bytes.size()))) {
    case TDxfInputKind::kBinaryDxf:
      error = "Binární soubor DXF nelze číst: uložte výkres jako textový soubor DXF";
      return false;
    case TDxfInputKind::kDwg:
      error = "Soubor DWG zde nelze číst: uložte výkres jako soubor DXF";
      return false;
    case TDxfInputKind::kAscii:
      break;
  }
  // The text is tokenized from the member, not the parameter, which is empty after the move.
  bytes_ = std::move(bytes);
  TTokenEnd where;
  groups_ = TokenizeDxf(std::string_view(bytes_.data(), bytes_.size()), &where);
  const std::uint32_t count = static_cast<std::uint32_t>(groups_.size());
  bool unclosed = false;
  // Sections in any order; one that is not closed ends at the next section or the file's end.
  std::vector<std::pair<std::string_view, std::pair<std::uint32_t, std::uint32_t>>> sections;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (groups_[i].code != 0 || groups_[i].Value() != "SECTION") continue;
    // A SECTION without a name group (code 2) right after it is passed over.
    if (i + 1 >= count || groups_[i + 1].code != 2) continue;
    const std::string_view name = groups_[i + 1].Value();
    std::uint32_t end = i + 2;
    while (end < count &&
           !(groups_[end].code == 0 &&
             (groups_[end].Value() == "ENDSEC" || groups_[end].Value() == "SECTION" || groups_[end].Value() == "EOF")))
      ++end;
    // Just the last section can run to the end of the groups, so overwriting the flag on each pass
    // loses nothing.
    unclosed = end >= count;
    sections.push_back({name, {i + 2, end}});
    // The loop's ++i then lands on the group that ended this section. That may itself be a
    // SECTION, when the ENDSEC is lacking, and must not be skipped.
    i = end > i ? end - 1 : i;
  }
  // A file of entities alone (no sections) is read as its entities.
  if (sections.empty()) sections.push_back({"ENTITIES", {0, count}});
  // A file that stops before its end mark, inside a section or at a line that is no group, was cut
  // or damaged; what it holds is read all the same, and the line where reading stopped is told.
  const bool ended = count > 0 && groups_[count - 1].code == 0 && groups_[count - 1].Value() == "EOF";
  // A missing EOF alone is no damage: a file that stops cleanly after an ENDSEC does not count as
  // cut.
  cut_ = !ended && (where.stopLine != 0 || unclosed);
  if (cut_) stopLine_ = where.stopLine != 0 ? where.stopLine : where.lines;
  // The header is read first wherever it stands, as the version and code page it gives choose the
  // decoder's source below.
  for (const auto& [name, range] : sections)
    if (name == "HEADER") ReadHeader(range.first, range.second);
  // From version 2007 on the text is UTF-8 and $DWGCODEPAGE is ignored.
  decoder_.SetSource(version_ >= 2007 ? std::string_view("UTF-8") : codePage_);
  // Tables go before entities because ReadEntities needs the paper space owners that ReadTables
  // collects.
  for (const auto& [name, range] : sections) {
    if (name == "TABLES") ReadTables(range.first, range.second);
    if (name == "OBJECTS") ReadObjects(range.first, range.second);
  }
  for (const auto& [name, range] : sections) {
    if (name == "BLOCKS") ReadBlocks(range.first, range.second);
    if (name == "ENTITIES") ReadEntities(range.first, range.second);
  }
  // Needs the complete entity list, since a hatch may stand before or after its polyline and there
  // may be several ENTITIES sections.
  BindHatches();
  return true;
}

// Each variable is a group of code 9 with its name, followed by its values up to the next code 9.
void TDxfFile::ReadHeader(std::uint32_t begin, std::uint32_t end) {
  bool bad = false;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (groups_[i].code != 9) continue;
    const std::string_view name = groups_[i].Value();
    std::uint32_t stop = i + 1;
    while (stop < end && groups_[stop].code != 9) ++stop;
    // The view starts one before the first value: Find skips its first group.
    const TView view{&groups_[i], stop - i, &bad};
    if (name == "$ACADVER")
      version_ = VersionOf(view.Str(1));
    else if (name == "$DWGCODEPAGE")
      codePage_ = view.Str(3);
    else if (name == "$LTSCALE") {
      const double scale = view.Real(40, 1.0);
      // Zero, negative and unreadable scales become 1.
      ltScale_ = scale > 0 ? scale : 1.0;
    } else if (name == "$EXTMIN" || name == "$EXTMAX") {
      // The view sets this flag on an unreadable number and never clears it, so a bad $LTSCALE
      // would otherwise discard good extents.
      bad = false;
      double p[3];
      view.Point(10, p);
      if (!bad) {
        // An unreadable coordinate leaves the former corner in place; a coordinate that is merely
        // absent reads as 0.
        std::memcpy(name == "$EXTMIN" ? extMin_ : extMax_, p, sizeof p);
        hasExtents_ = true;
      }
    }
    i = stop - 1;
  }
}

// Walks from one code 0 group to the next and treats each as a table entry. TABLE and ENDTAB match
// no branch and fall through. Entries without a name are dropped.
void TDxfFile::ReadTables(std::uint32_t begin, std::uint32_t end) {
  bool bad = false;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (groups_[i].code != 0) continue;
    const std::string_view type = groups_[i].Value();
    std::uint32_t stop = i + 1;
    while (stop < end && groups_[stop].code != 0) ++stop;
    const TView view{&groups_[i], stop - i, &bad};
    if (type == "LAYER") {
      TLayer layer;
      layer.name = view.Str(2);
      // The sign is kept here: a negative colour marks a layer that is off, which Layers()
      // separates again.
      layer.colour = static_cast<int>(view.Int(62, 7));
      layer.frozen = (view.Int(70, 0) & 1) != 0;
      if (!layer.name.empty()) layers_.push_back(layer);
    } else if (type == "LTYPE") {
      TLineType lineType{view.Str(2), view.Str(3), {}};
      // Dashes repeat the same code, so they are collected by a walk in file order instead of
      // Find, which gives the first one. At most 64 are kept.
      for (std::size_t k = 1; k < view.n && lineType.dashes.size() < 64; ++k) {
        double value = 0;
        if (view.g[k].code == 49 && ParseReal(view.g[k].Value(), value)) lineType.dashes.push_back(value);
      }
      if (!lineType.name.empty()) lineTypes_.push_back(lineType);
    } else if (type == "STYLE") {
      // Entries of flag 1 load shape files, not text fonts.
      if ((view.Int(70, 0) & 1) == 0 && !view.Str(2).empty())
        styles_.push_back({view.Str(2), FontName(view.Str(3)), view.Str(5)});
    } else if (type == "DIMSTYLE") {
      // Fields passed as their own fallback keep the defaults of TDimStyle when the group is
      // absent or unreadable.
      TDimStyle style;
      style.scale = view.Real(40, 1.0);
      style.exo = view.Real(42, style.exo);
      style.dli = view.Real(43, style.dli);
      style.exe = view.Real(44, style.exe);
      style.dle = view.Real(46, style.dle);
      style.tp = view.Real(47, 0);
      style.tm = view.Real(48, 0);
      style.txt = view.Real(140, style.txt);
      style.tol = static_cast<int>(view.Int(71, 0));
      style.lim = static_cast<int>(view.Int(72, 0));
      style.tih = static_cast<int>(view.Int(73, 1));
      style.toh = static_cast<int>(view.Int(74, 1));
      style.se1 = static_cast<int>(view.Int(75, 0));
      style.se2 = static_cast<int>(view.Int(76, 0));
      style.tad = static_cast<int>(view.Int(77, 0));
      style.clrd = static_cast<int>(view.Int(176, 0));
      style.clrt = static_cast<int>(view.Int(178, 0));
      style.textStyle = view.Str(340);
      // Keyed in upper case for lookup without case; a later style of the same name replaces the
      // earlier one, unlike blocks, where the first stays.
      if (!view.Str(2).empty()) dimStyles_[Upper(view.Str(2))] = style;
      bad = false;
    } else if (type == "BLOCK_RECORD") {
      // The prefix test also takes numbered layouts such as *Paper_Space0. The handle (code 5) is
      // what entities name as their owner.
      if (Upper(view.Str(2)).starts_with("*PAPER_SPACE") && !view.Str(5).empty())
        paperOwners_.insert(std::string(view.Str(5)));
    }
    i = stop - 1;
  }
}

void TDxfFile::ReadObjects(std::uint32_t begin, std::uint32_t end) {
  bool bad = false;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (groups_[i].code != 0) continue;
    std::uint32_t stop = i + 1;
    while (stop < end && groups_[stop].code != 0) ++stop;
    if (groups_[i].Value() == "MLINESTYLE") {
      const TView view{&groups_[i], stop - i, &bad};
      TMLineStyle style;
      style.flags = static_cast<int>(view.Int(70, 0));
      for (std::size_t k = 1; k < view.n && style.colours.size() < 16; ++k)
        if (view.g[k].code == 62) style.colours.push_back(static_cast<int>(view.Int(&view.g[k], 256)));
      // Stored twice, so that a style can be found by handle or by name: handle 1F goes in under
      // "#1F", the name in upper case without the mark.
      if (!view.Str(5).empty()) mlineStyles_["#" + std::string(view.Str(5))] = style;
      if (!view.Str(2).empty()) mlineStyles_[Upper(view.Str(2))] = style;
    }
    i = stop - 1;
  }
}

// Cuts a range into half-open spans, each from a code 0 group up to the next one. With stop given,
// the walk ends at ENDBLK and stop receives its index, or end when there is none; without it the
// whole range is split.
std::vector<TSpan> TDxfFile::SplitEntities(std::uint32_t begin, std::uint32_t end, std::uint32_t* stop) {
  std::vector<TSpan> spans;
  std::uint32_t i = begin;
  while (i < end && groups_[i].code != 0) ++i;
  while (i < end) {
    if (stop && groups_[i].Value() == "ENDBLK") break;
    std::uint32_t next = i + 1;
    while (next < end && groups_[next].code != 0) ++next;
    spans.push_back({i, next});
    i = next;
  }
  if (stop) *stop = i;
  return spans;
}

// Each block keeps its base point and the spans of its entities; their kinds are worked out later,
// when needed.
void TDxfFile::ReadBlocks(std::uint32_t begin, std::uint32_t end) {
  bool bad = false;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (groups_[i].code != 0 || groups_[i].Value() != "BLOCK") continue;
    std::uint32_t head = i + 1;
    while (head < end && groups_[head].code != 0) ++head;
    const TView view{&groups_[i], head - i, &bad};
    TBlock block;
    block.name = view.Str(2);
    bad = false;
    view.Point(10, block.base);
    // One unreadable coordinate puts the whole base point at the origin, so no half-read point is
    // used.
    if (bad) std::fill(block.base, block.base + 3, 0.0);
    std::uint32_t stop = head;
    block.entities = SplitEntities(head, end, &stop);
    const std::string key = Upper(block.name);
    if (!block.name.empty() && !blockIndex_.count(key)) {
      // The size before push_back is the slot the block is about to take. An index is stored, not
      // a pointer, as the vector moves its elements when it grows.
      blockIndex_[key] = blocks_.size();
      blocks_.push_back(std::move(block));
    }
    // stop is at ENDBLK, and the loop's ++i steps past it.
    i = stop;
  }
}

void TDxfFile::ReadEntities(std::uint32_t begin, std::uint32_t end) {
  bool bad = false;
  for (const TSpan& span : SplitEntities(begin, end, nullptr)) {
    TEntity entity{span, Kind(groups_[span.begin].Value()), false};
    // Types that Kind does not know are left out here, so they are neither counted nor given out.
    if (entity.kind == 0) continue;
    const TView view{&groups_[span.begin], span.end - span.begin, &bad};
    // The owner is the first 330 outside the "{" groups of reactors and dictionaries.
    std::string_view owner;
    // Code 102 both opens and closes such a group: a value starting with "{" sets the flag, the
    // closing "}" clears it.
    bool inGroup = false;
    for (std::size_t k = 1; k < view.n && owner.empty() && !paperOwners_.empty(); ++k) {
      if (view.g[k].code == 102)
        inGroup = view.g[k].Value().starts_with("{");
      else if (view.g[k].code == 330 && !inGroup)
        owner = view.g[k].Value();
    }
    // Either sign suffices: code 67 equal to 1, or an owner that ReadTables noted as a paper
    // space.
    entity.paper = view.Int(67, 0) == 1 || (!owner.empty() && paperOwners_.count(std::string(owner)) != 0);
    entities_.push_back(entity);
  }
}

// Ties a hatch to the polyline that bounds it. A bound hatch is no longer given out on its own; it
// is listed under the polyline's index in boundHatches_. For example, hatch 7 naming the handle of
// polyline 5 gives boundHatches_[5] = {7} and puts 7 in bound_.
void TDxfFile::BindHatches() {
  // Without a hatch there is nothing to bind, and the polylines need no index.
  if (std::none_of(entities_.begin(), entities_.end(), [](const TEntity& e) { return e.kind == kHatch; })) return;
  // The space is part of the key, so a hatch is not bound to a polyline of the other space.
  // emplace keeps the first polyline when a handle occurs twice.
  std::map<std::pair<std::string_view, bool>, std::size_t> polylines;
  bool bad = false;
  for (std::size_t i = 0; i < entities_.size(); ++i) {
    const TEntity& e = entities_[i];
    if (e.kind != kLwPolyline) continue;
    const TView view{&groups_[e.span.begin], e.span.end - e.span.begin, &bad};
    if (!view.Str(5).empty()) polylines.emplace(std::make_pair(view.Str(5), e.paper), i);
  }
  if (polylines.empty()) return;
  for (std::size_t i = 0; i < entities_.size(); ++i) {
    const TEntity& e = entities_[i];
    if (e.kind != kHatch) continue;
    const TView view{&groups_[e.span.begin], e.span.end - e.span.begin, &bad};
    // Only associative hatches (code 71 equal to 1) follow their boundary; the rest stay entities
    // of their own.
    if (view.Int(71, 0) != 1) continue;
    // The first source boundary that is a light-weight polyline of the same space binds it.
    for (std::size_t k = 1; k < view.n; ++k) {
      if (view.g[k].code != 330) continue;
      const auto found = polylines.find({view.g[k].Value(), e.paper});
      if (found == polylines.end()) continue;
      boundHatches_[found->second].push_back(i);
      bound_.insert(i);
      break;
    }
  }
}

// Zero, negative and non-finite factors become 1, so scaling cannot collapse or mirror the
// drawing.
void TDxfFile::SetFactor(double factor) { factor_ = std::isfinite(factor) && factor > 0 ? factor : 1.0; }

void TDxfFile::SetMove(double x, double y, double z) {
  const double v[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis) move_[axis] = std::isfinite(v[axis]) ? v[axis] : 0.0;
}

// Counts both spaces, and also entities for which BuildRecord may give nothing, so one pass of
// NextEntity can return fewer. bound_ holds indexes into entities_, so the difference cannot go
// below zero.
int TDxfFile::EntityCount() const {
  return static_cast<int>(std::min<std::size_t>(entities_.size() - bound_.size(), 2147483647));
}

// With a stored minimum of 10, factor 2 and move 5 the result is 25; without header extents it is
// zero.
void TDxfFile::FileExtents(double extents[6]) const {
  for (int axis = 0; axis < 3; ++axis) {
    extents[axis] = hasExtents_ ? extMin_[axis] * factor_ + move_[axis] : 0.0;
    extents[3 + axis] = hasExtents_ ? extMax_[axis] * factor_ + move_[axis] : 0.0;
  }
}

// Scans the model space entities once and keeps the result in file units, so a later SetFactor or
// SetMove needs no new scan. Block contents are not followed: an INSERT counts with its insertion
// point.
void TDxfFile::ComputedExtents(double extents[6]) {
  if (computed_) {
    for (int axis = 0; axis < 3; ++axis) {
      extents[axis] = computedAny_ ? computedLow_[axis] * factor_ + move_[axis] : 0.0;
      extents[3 + axis] = computedAny_ ? computedHigh_[axis] * factor_ + move_[axis] : 0.0;
    }
    return;
  }
  double low[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, high[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  bool any = false;
  const auto add = [&](const double p[3], double r) {
    for (int axis = 0; axis < 3; ++axis) {
      // The radius widens x and y but not z, as circles are taken as flat.
      low[axis] = std::min(low[axis], p[axis] - (axis < 2 ? r : 0));
      high[axis] = std::max(high[axis], p[axis] + (axis < 2 ? r : 0));
    }
    any = true;
  };
  for (const TEntity& e : entities_) {
    if (e.paper) continue;
    bool bad = false;
    const TView view{&groups_[e.span.begin], e.span.end - e.span.begin, &bad};
    double p[3];
    switch (e.kind) {
      case kHatch:
      case kSeqEnd:
      case kMLine:
        continue;
      case kCircle:
      case kArc:
        view.Point(10, p);
        if (view.Real(230, 1) == -1.0) p[0] = -p[0];
        // An arc counts as its full circle, so the box may be larger than the arc itself.
        if (!bad) add(p, std::fabs(view.Real(40, 0)));
        break;
      case kVertex:
        // Bit 128 without bit 64 marks a face record of a polyface mesh, which holds vertex
        // numbers and no position. Flags 128 are skipped; 192 is a real vertex and counts.
        if ((view.Int(70, 0) & 192) == 128) continue;
        [[fallthrough]];
      default: {
        // Every point group of the codes that hold positions for this kind.
        const bool corners = e.kind == kFace || e.kind == kSolid || e.kind == kLine || e.kind == kLine3d;
        // Vertices of a light-weight polyline have only x and y; their common z is in code 38.
        const double elevation = e.kind == kLwPolyline ? view.Real(38, 0) : 0;
        // A plane seen from below (extrusion 0, 0, -1) mirrors x; other tilted planes are rare
        // enough that their plane coordinates stand in for their place.
        const bool mirrored = view.Real(230, 1) == -1.0;
        for (std::size_t k = 1; k < view.n; ++k) {
          const int code = view.g[k].code;
          // Code 11 holds a corner or a spline's fit point for these kinds. In other kinds it may
          // be a direction, such as an ellipse's axis, and must not stretch the box.
          if (!(code == 10 || (corners && code >= 11 && code <= 13) || (e.kind == kSpline && code == 11))) continue;
          double value[3] = {0, 0, elevation};
          if (!ParseReal(view.g[k].Value(), value[0])) continue;
          // y and z are taken by position, directly behind x: 11, then 21, then 31. Searching by
          // code would find the first vertex's y for each vertex.
          if (k + 1 < view.n && view.g[k + 1].code == code + 10) ParseReal(view.g[k + 1].Value(), value[1]);
          if (k + 2 < view.n && view.g[k + 2].code == code + 20) ParseReal(view.g[k + 2].Value(), value[2]);
          if (mirrored) value[0] = -value[0];
          add(value, 0);
        }
      }
    }
  }
  // Must be set before the call below, which then takes the cached branch; otherwise it would
  // recurse without end.
  computed_ = true;
  computedAny_ = any;
  std::copy(low, low + 3, computedLow_);
  std::copy(high, high + 3, computedHigh_);
  ComputedExtents(extents);
}

// The vector that brings the low corner to the origin. The current move is taken out first: low
// corner 100, factor 2 and move 7 give 207, then 200, so -200 is proposed.
void TDxfFile::ProposedMove(double vector[3]) {
  double extents[6];
  ComputedExtents(extents);
  for (int axis = 0; axis < 3; ++axis) vector[axis] = -(extents[axis] - move_[axis]);
}

// One block of records in table order. next is the byte offset of the following record from the
// start of the block, and 0 ends the chain. Without layers the result is null.
TDxfLayerRecord* TDxfFile::Layers() {
  std::vector<std::uint8_t> bytes(layers_.size() * sizeof(TDxfLayerRecord));
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    TDxfLayerRecord record{};
    const std::string name = Text(layers_[i].name, kNameSize - 1);
    // The copy has no bound of its own and relies on the limit given to Text; the record is zeroed
    // beforehand, so the rest of the name stays zero.
    std::memcpy(record.name, name.data(), name.size());
    // abs cannot overflow, as TView::Int clamps at -2147483647. Colour -3 gives colour 3 with the
    // layer off; 0 and 256 are no colours of a layer and become 7.
    const int colour = std::abs(layers_[i].colour);
    record.colour = static_cast<std::int16_t>(colour >= 1 && colour <= 255 ? colour : 7);
    record.on = layers_[i].colour < 0 ? 0 : 1;
    record.group = layers_[i].frozen ? 1 : 0;
    record.next = i + 1 < layers_.size() ? static_cast<std::uint32_t>((i + 1) * sizeof record) : 0;
    std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
  }
  return Keep<TDxfLayerRecord>(bytes);
}

// Gives names only; the dashes of one line type come from LineTypeSegments. Chained as in
// Layers().
TDxfLineTypeRecord* TDxfFile::LineTypes() {
  std::vector<std::uint8_t> bytes(lineTypes_.size() * sizeof(TDxfLineTypeRecord));
  for (std::size_t i = 0; i < lineTypes_.size(); ++i) {
    TDxfLineTypeRecord record{};
    const std::string name = Text(lineTypes_[i].name, kNameSize - 1);
    std::memcpy(record.name, name.data(), name.size());
    record.next = i + 1 < lineTypes_.size() ? static_cast<std::uint32_t>((i + 1) * sizeof record) : 0;
    std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
  }
  return Keep<TDxfLineTypeRecord>(bytes);
}

// Each font is listed once, compared without case and in its decoded form, with the spelling of
// the first style that uses it.
TDxfFontRecord* TDxfFile::Fonts() {
  std::vector<std::string> fonts;
  for (const TStyle& style : styles_) {
    if (style.font.empty()) continue;
    const std::string font = Text(style.font, kTextSize - 1);
    bool known = false;
    for (const std::string& f : fonts) known |= SameName(f, font);
    if (!known) fonts.push_back(font);
  }
  std::vector<std::uint8_t> bytes(fonts.size() * sizeof(TDxfFontRecord));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    TDxfFontRecord record{};
    std::memcpy(record.name, fonts[i].data(), fonts[i].size());
    record.next = i + 1 < fonts.size() ? static_cast<std::uint32_t>((i + 1) * sizeof record) : 0;
    std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
  }
  return Keep<TDxfFontRecord>(bytes);
}

// Collects pattern names from entities of both spaces and from blocks, each once without regard to
// case.
TDxfHatchRecord* TDxfFile::HatchPatterns() {
  std::vector<std::string> names;
  const auto add = [&](const TSpan& span, std::int16_t kind) {
    if (kind != kHatch) return;
    bool bad = false;
    const TView view{&groups_[span.begin], span.end - span.begin, &bad};
    const std::string name = Text(view.Str(2), kNameSize - 1);
    if (name.empty()) return;
    for (const std::string& n : names)
      if (SameName(n, name)) return;
    names.push_back(name);
  };
  for (const TEntity& e : entities_) add(e.span, e.kind);
  // Block entities are bare spans without a stored kind, so it is worked out from the type name
  // here.
  for (const TBlock& block : blocks_)
    for (const TSpan& span : block.entities) add(span, Kind(groups_[span.begin].Value()));
  std::vector<std::uint8_t> bytes(names.size() * sizeof(TDxfHatchRecord));
  for (std::size_t i = 0; i < names.size(); ++i) {
    TDxfHatchRecord record{};
    std::memcpy(record.name, names[i].data(), names[i].size());
    record.next = i + 1 < names.size() ? static_cast<std::uint32_t>((i + 1) * sizeof record) : 0;
    std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
  }
  return Keep<TDxfHatchRecord>(bytes);
}

// Builds a pattern definition of two lines: "*name,description", then "A" with each dash after a
// comma. An entry without dashes is passed over, so a name without a pattern gives an empty
// string.
std::string TDxfFile::LineTypeSegments(std::string_view name) {
  for (const TLineType& lineType : lineTypes_) {
    const std::string own = Text(lineType.name, kNameSize - 1);
    if (!SameName(own, name) || lineType.dashes.empty()) continue;
    std::string text = "*" + own + "," + Text(lineType.description, kTextSize - 1) + "\nA";
    for (double dash : lineType.dashes) text += "," + FormatReal(dash, -1);
    return text.substr(0, kOutputStringSize - 2);
  }
  return {};
}

// Compares the decoded form that Fonts() gives out. When several styles share a font, the first in
// the table is returned.
std::string TDxfFile::StyleOfFont(std::string_view font) {
  for (const TStyle& style : styles_)
    if (!style.font.empty() && SameName(Text(style.font, kTextSize - 1), font))
      return Text(style.name, kOutputStringSize - 2);
  return {};
}

// Takes the name as it stands in the file, not decoded. The pointer goes into blocks_ and is valid
// only while that vector does not change.
const TDxfFile::TBlock* TDxfFile::FindBlock(std::string_view name) const {
  const auto found = blockIndex_.find(Upper(name));
  return found == blockIndex_.end() ? nullptr : &blocks_[found->second];
}

const TDxfFile::TStyle* TDxfFile::FindStyle(std::string_view name) const {
  for (const TStyle& style : styles_)
    if (SameName(style.name, name)) return &style;
  return nullptr;
}

// An unknown style, or one without a font file, yields the style name itself as the font; an empty
// name counts as STANDARD.
std::string TDxfFile::FontOfStyle(std::string_view name) const {
  if (name.empty()) name = "STANDARD";
  const TStyle* style = FindStyle(name);
  return std::string(style && !style->font.empty() ? style->font : name);
}

// Compares decoded and shortened names, unlike FindBlock. The base is scaled but not moved, since
// the move applies at the top level of the drawing. An unknown block or a value outside the float
// range gives 0.
void TDxfFile::BlockBase(std::string_view name, float base[3]) {
  const TBlock* block = nullptr;
  for (const TBlock& b : blocks_)
    if (SameName(Text(b.name, kNameSize - 1), name)) {
      block = &b;
      break;
    }
  for (int axis = 0; axis < 3; ++axis) {
    const double value = block ? block->base[axis] * factor_ : 0.0;
    base[axis] = std::isfinite(value) && std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : 0.0f;
  }
}

// Starts a new pass from the first entity. Any other name returns false and leaves a running pass
// as it was.
bool TDxfFile::StartSpace(std::string_view name) {
  if (!SameName(name, "*MODEL_SPACE") && !SameName(name, "*PAPER_SPACE")) return false;
  paperSpace_ = SameName(name, "*PAPER_SPACE");
  reading_ = true;
  cursor_ = 0;
  lastPolyline_ = static_cast<std::size_t>(-1);
  return true;
}

TDxfEntityRecord* TDxfFile::NextEntity() {
  // Describes only the record returned last, so it is cleared on each call; -1 means that it was
  // no light-weight polyline. The index is also the key into boundHatches_.
  lastPolyline_ = static_cast<std::size_t>(-1);
  while (reading_ && cursor_ < entities_.size()) {
    const std::size_t index = cursor_++;
    const TEntity& e = entities_[index];
    if (e.paper != paperSpace_ || bound_.count(index)) continue;
    TDxfEntityRecord* record = BuildRecord(e.span);
    // An entity that yields no record is skipped, so null from this method means the end of the
    // pass.
    if (!record) continue;
    if (e.kind == kLwPolyline) lastPolyline_ = index;
    return record;
  }
  // Further calls keep returning null until StartSpace begins another pass.
  reading_ = false;
  return nullptr;
}

}  // namespace kv::dxf
