#pragma once
// One DXF file read whole: its header values, tables, blocks and the entities of its two spaces,
// indexed once when it is opened; the records of the reader module are built from that index on
// demand. Nothing in the file is trusted: a number that is no finite number drops its entity, a
// text ends at its field, blocks nest at most kMaxBlockDepth deep and a block met again inside
// itself is cut, one record's block never grows past kMaxRecordBytes, and the block lists given
// again after a block's first one never together past kMaxNestedBytes. Inside one record a block's entities are listed
// at its first insert only: the program builds the block's definition from that one.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/dxf_reader_abi.h"
#include "drivers/rududor/dxf_text.h"
#include "drivers/rududor/dxf_tokens.h"
#include "platform/system/large_memory.h"

namespace kv::dxf {

inline constexpr int kMaxBlockDepth = 16;
inline constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 20;
// What the block lists of a file's records may take together once each block has been listed
// in one record, so that a small file of many inserts of large blocks cannot make the reading
// endless. The first listing of every block is free: the program builds a block's definition
// from its first insert, and later inserts find it.
inline constexpr std::size_t kMaxNestedBytes = std::size_t{16} << 20;

struct TView;

// The first group of each code in one entity's groups, so that a field read by its code takes one
// look instead of a walk over the entity. Stamped anew for each entity, never cleared.
struct TCodeIndex {
  static constexpr int kCodes = 1072;  // the tokenizer's codes are 0 to 1071
  std::uint32_t stamp = 0;
  std::uint32_t seen[kCodes] = {};
  std::uint32_t first[kCodes] = {};

  void Build(const TGroup* g, std::size_t n) {
    if (++stamp == 0) {
      std::fill(seen, seen + kCodes, 0u);
      stamp = 1;
    }
    // From the end, so that the first group of a code is the one left.
    for (std::size_t k = n; k-- > 1;) {
      const auto code = static_cast<std::uint32_t>(g[k].code);
      if (code >= static_cast<std::uint32_t>(kCodes)) continue;
      seen[code] = stamp;
      first[code] = static_cast<std::uint32_t>(k);
    }
  }
};

// Group index range of one entity, its (0, type) group first.
struct TSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

class TDxfFile {
 public:
  // False with a text for a file that is not ASCII DXF (binary DXF, a drawing file).
  bool Open(TFileBytes bytes, std::string& error);

  int Version() const { return version_; }
  // The number of the line (from 1) where a file cut short or damaged stopped being read; 0 for a
  // file read to its end mark.
  std::size_t StopLine() const { return cut_ ? stopLine_ : 0; }
  void SetFactor(double factor);
  void SetMove(double x, double y, double z);
  double LtScale() const { return ltScale_; }
  void SetLtScale(double scale) { ltScale_ = scale; }
  // What GetEntity delivers from both spaces.
  int EntityCount() const;
  // x, y, z of the lower corner, then of the upper corner, in drawing units, moved.
  void FileExtents(double extents[6]) const;
  void ComputedExtents(double extents[6]);
  // Minus the computed lower corner, in drawing units.
  void ProposedMove(double vector[3]);

  // One block each, owned by the caller until freed through Release.
  dxfin::TDxfLayerRecord* Layers();
  dxfin::TDxfLineTypeRecord* LineTypes();
  dxfin::TDxfFontRecord* Fonts();
  dxfin::TDxfHatchRecord* HatchPatterns();
  // The ".lin" text of a line type, empty when it has no dashes or is unknown.
  std::string LineTypeSegments(std::string_view name);
  // The text style that uses a font of Fonts(), empty when none.
  std::string StyleOfFont(std::string_view font);
  // A block's base point in drawing units; (0, 0, 0) for an unknown block.
  void BlockBase(std::string_view name, float base[3]);

  // Starts the entities of "*MODEL_SPACE" or "*PAPER_SPACE"; false for another name.
  bool StartSpace(std::string_view name);
  dxfin::TDxfEntityRecord* NextEntity();
  // The hatches bounded by the light-weight polyline NextEntity delivered last, nil when none.
  dxfin::TDxfEntityNode* BoundHatches();

 private:
  struct TLayer {
    std::string_view name;
    int colour = 7;
    bool frozen = false;
  };
  struct TLineType {
    std::string_view name;
    std::string_view description;
    std::vector<double> dashes;
  };
  struct TStyle {
    std::string_view name;
    std::string_view font;
    std::string_view handle;
  };
  struct TDimStyle {
    double scale = 1, exo = 0.0625, exe = 0.18, dli = 0.38, dle = 0, txt = 0.18, tp = 0, tm = 0;
    int tol = 0, lim = 0, tih = 1, toh = 1, se1 = 0, se2 = 0, tad = 0, clrd = 0, clrt = 0;
    std::string_view textStyle;  // handle
  };
  struct TBlock {
    std::string_view name;
    double base[3] = {0, 0, 0};
    std::vector<TSpan> entities;
  };
  struct TMLineStyle {
    int flags = 0;
    std::vector<int> colours;
  };
  struct TEntity {
    TSpan span;
    std::int16_t kind = 0;
    bool paper = false;
  };
  class TBuilder;

  void ReadHeader(std::uint32_t begin, std::uint32_t end);
  void ReadTables(std::uint32_t begin, std::uint32_t end);
  void ReadBlocks(std::uint32_t begin, std::uint32_t end);
  void ReadEntities(std::uint32_t begin, std::uint32_t end);
  void ReadObjects(std::uint32_t begin, std::uint32_t end);
  void BindHatches();
  std::vector<TSpan> SplitEntities(std::uint32_t begin, std::uint32_t end, std::uint32_t* stop);
  std::string Text(std::string_view raw, std::size_t limit) { return decoder_.Decode(raw, limit); }
  std::string FontOfStyle(std::string_view style) const;
  const TBlock* FindBlock(std::string_view name) const;
  const TStyle* FindStyle(std::string_view name) const;
  // Builds the record of one entity into a block of its own; nil when it is dropped.
  dxfin::TDxfEntityRecord* BuildRecord(const TSpan& span);
  // Fills the record at `at` of the builder; false when the entity is dropped. path holds the
  // blocks being expanded around it.
  bool BuildInto(TBuilder& b, std::size_t at, const TSpan& span, int depth, std::vector<const TBlock*>& path);
  // The block's entities as a list whose head field is `head` of the record at `at`.
  void AppendBlock(TBuilder& b, std::size_t at, std::size_t head, const TBlock* block, int depth,
                   std::vector<const TBlock*>& path);
  void CommonPart(TBuilder& b, std::size_t at, const TView& view, std::int16_t kind);
  bool Hatch(TBuilder& b, std::size_t at, const TView& view, bool withPaths);
  bool Dimension(TBuilder& b, std::size_t at, const TView& view, int depth, std::vector<const TBlock*>& path);
  bool MLine(TBuilder& b, std::size_t at, const TView& view);

  TFileBytes bytes_;
  TGroups groups_;
  bool cut_ = false;
  std::size_t stopLine_ = 0;
  TTextDecoder decoder_;
  int version_ = 12;
  std::string_view codePage_;
  bool hasExtents_ = false;
  double extMin_[3] = {0, 0, 0};
  double extMax_[3] = {0, 0, 0};
  double ltScale_ = 1.0;
  // The computed extents in file units, once computed.
  bool computed_ = false;
  double computedLow_[3] = {0, 0, 0};
  double computedHigh_[3] = {0, 0, 0};
  bool computedAny_ = false;
  double factor_ = 1.0;
  double move_[3] = {0, 0, 0};
  std::vector<TLayer> layers_;
  std::vector<TLineType> lineTypes_;
  std::vector<TStyle> styles_;
  std::map<std::string, TDimStyle> dimStyles_;
  std::set<std::string> paperOwners_;
  std::vector<TBlock> blocks_;
  std::map<std::string, std::size_t> blockIndex_;
  std::map<std::string, TMLineStyle> mlineStyles_;  // by handle and by upper-case name
  std::vector<TEntity> entities_;
  std::map<std::size_t, std::vector<std::size_t>> boundHatches_;  // polyline -> hatches
  std::set<std::size_t> bound_;
  // The blocks whose entities the record being built already lists: a second insert of one
  // block inside the same record finds the definition the first one gave.
  std::vector<const TBlock*> listed_;
  std::size_t nestedLeft_ = kMaxNestedBytes;
  std::vector<bool> listedBefore_;  // by block, listed in an earlier record
  // One code index for each depth of blocks a record nests, made at the first record.
  std::vector<TCodeIndex> codeIndex_;
  std::vector<std::uint8_t> recordBytes_;  // the block of the record being built, kept for the next
  bool paperSpace_ = false;
  bool reading_ = false;
  std::size_t cursor_ = 0;
  std::size_t lastPolyline_ = static_cast<std::size_t>(-1);
};

}  // namespace kv::dxf

namespace kv::dxf {
// Opens bytes as the module's file, as InitAcad does after reading it; -1 with the error text.
std::int32_t OpenDxfBytes(std::string bytes, char* error);
std::int32_t OpenDxfBytes(TFileBytes bytes, char* error);
}  // namespace kv::dxf
