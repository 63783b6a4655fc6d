#pragma once
// The working state of one drawing of a wall dimension and its part emitters, shared by the rows
// of wall_dimension_generator.cpp and the parts row with its openings and recesses of
// wall_dimension_parts.cpp.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/records/wall_dim_subs.h"
#include "display/generators/wall_dimension_generator.h"
#include "display/generators/wall_dimension_layout.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

class TWallDimDrawer {
 public:
  TWallDimDrawer(TDisplayContext& ctx, const TEntityRecord& dim, std::int16_t mode, TMarkerCallback marker,
                 TSegmentCallback segment, const TMat4& matrix);
  void Run();
  // Pieces to the sink instead of the target the drawing settings name.
  void SetSink(TWallDimSink* sink) { sink_ = sink; }

 private:
  // --- wall_dimension_generator.cpp ---
  void EmitPart(TEntityRecord& part);
  void Line(const TVec3& p, const TVec3& q, std::int16_t colour, double overshoot = 0);
  void Arc(const TVec3& centre, std::int16_t colour, double start, double end, double radius);
  void Text(const TShortString& text, const TVec3& at, std::int16_t colour, double angle);
  void TextAt(const TWallDimTextPlace& place, std::int16_t colour);
  // The owner of the texts that follow.
  void Owner(std::int16_t slot, std::int16_t chain, TEntityAddress point, const TVec3& anchor, double baseAngle);
  // The rows along a straight wall go to the sink as segments.
  bool SegmentsTaken() const { return segmentsTaken_; }
  void Delimiter(const TVec3& p, bool end, double angle);
  void Extension(float along, float distance);
  void BaseLine(float distance);
  // The length text of the segment P (t0) - Q (t); the width the fit rule counts.
  float SegmentText(const TVec3& p, const TVec3& q, float distance, float t, float t0, const TWallDimSub& settings,
                    int slot);
  // A segment of a row along a straight wall handed to the sink.
  void TakeSegment(const TVec3& p, const TVec3& q, float distance, float t0, float t, const TWallDimTextPlace& place,
                   std::int16_t flags);
  // Delimiters of a segment of a chained row by the fit rule.
  void ChainedDelimiters(const TVec3& p, const TVec3& q, float w, float distance, float t0, float t);
  // The last segment of a chained row, to front; settings the slot-5 owner.
  void LastSegment(TVec3 p, float t0, float distance, const TWallDimSub& settings, bool extensionAtStart);
  void InnerRow();
  void OuterRow();
  void Marker();
  bool NearestRow(float distance) const;

  // --- wall_dimension_parts.cpp ---
  void PartsRow();
  float OpeningSizeTexts(const TWallDimSub& point, const TVec3& p, const TVec3& q);
  float OpeningTextWidth(const TWallDimSub& point);
  void SillText(const TWallDimSub& point);
  void RecessDimension(const TWallDimSub& point);

  TDisplayContext& ctx_;
  const TEntityRecord& dim_;
  std::int16_t mode_;
  TMarkerCallback marker_;
  TSegmentCallback segment_;
  const TMat4& matrix_;

  TWallDimLayout layout_;
  TWallDimTextFont font_;
  TEntityStyle style_;
  std::int16_t target_ = 0;
  bool chained_ = false;
  TWallDimSink* sink_ = nullptr;
  bool segmentsTaken_ = false;
  bool firstSegment_ = false;
  bool middleLine_ = false;
  std::int16_t rowChain_ = 0;
  TWallDimTextOwner owner_;
};

}  // namespace kv
