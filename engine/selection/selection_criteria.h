#pragma once
// The selection criteria of a drawing: which entity types, colours, line type, width, line-type
// factor, text properties and attribute value a selection keeps. They are stored in the drawing's
// settings blobs 4, 5, 6 and 8 (version 1), read whole and written whole, and tested entity by
// entity when a selection passes through them.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kCriteriaTypeCount = 35;      // allowed-type entries for types 1..35
inline constexpr int kCriteriaPatternMax = 80;     // either pattern, as typed
inline constexpr int kCriteriaPatternHead = 77;    // characters kept in blobs 5 and 6
inline constexpr int kCriteriaPatternTail = 3;     // characters kept in blob 4
inline constexpr int kCriteriaSummaryMax = 132;
inline constexpr int kCriteriaSummaryShown = 80;   // of the summary, what the info panel shows
// The picking window's shape kept beside the criteria.
inline constexpr std::int16_t kWindowShapeRectangle = 2;
inline constexpr std::int16_t kWindowShapePolygon = 3;

// Plain data: it lives in mode state records.
struct TSelectionCriteria {
  bool typeOn = false;
  bool allowedTypes[kCriteriaTypeCount] = {};  // [t - 1]: type t passes
  bool colourOn = false;
  std::uint16_t colourSet = 0;  // bit c: colour c (1..15) passes
  std::int16_t rangeFrom = 16, rangeTo = 255;
  bool rangeFromOn = false, rangeToOn = false;  // the range counts when either is set
  bool lineTypeOn = false;
  std::int16_t lineType = 0;
  bool widthOn = false;
  std::int16_t width = 1;
  bool factorOn = false;
  float factorFrom = 0, factorTo = 0;  // from inclusive, to exclusive
  bool textOn = false;
  TShortString textPattern;  // copy of the search text, at most 80 characters
  bool attributeOn = false;
  TShortString attributePattern;  // upper case, at most 80 characters
  bool active = false;  // the selection passes through the criteria

  // Type t (1..35) is allowed; any other type never is.
  bool TypeAllowed(int type) const { return type >= 1 && type <= kCriteriaTypeCount && allowedTypes[type - 1]; }
  void SetTypeAllowed(int type, bool on) {
    if (type >= 1 && type <= kCriteriaTypeCount) allowedTypes[type - 1] = on;
  }
  friend bool operator==(const TSelectionCriteria&, const TSelectionCriteria&) = default;
};

// Any of the type, colour, line type, width, attribute, factor and text criteria is on: what
// makes the criteria active when a selection is taken.
bool AnyCriterionOn(const TSelectionCriteria& criteria);

// Reads the blobs into the record; when they cannot be read, their defaults are taken and
// written back. False when the blobs were missing (the record then holds the defaults).
bool LoadSelectionCriteria(TSelectionCriteria& criteria);
// Writes the record, keeping the window shape that the blobs hold (the defaults' when missing).
bool SaveSelectionCriteria(const TSelectionCriteria& criteria);

// The criteria-active byte alone.
bool IsCriteriaActive();
void SetCriteriaActive(bool on);
// The shape of the picking window: kWindowShapeRectangle when the blobs are missing.
std::int16_t GetWindowShape();
void SetWindowShape(std::int16_t shape);

// Whether the entity passes every criterion that is on. Texts are tested against the drawing's
// text-search settings and the fonts port.
bool TestSelectionCriteria(const TEntityRecord& entity, const TSelectionCriteria& criteria);

// The one-line summary of the criteria (at most 132 characters), and showing its first 80 on the
// info panel.
TShortString CriteriaSummaryText(const TSelectionCriteria& criteria);
void ShowCriteriaSummary(const TSelectionCriteria& criteria);

// The blob images of a record and back, for the criteria files, which keep the images as they are.
// The window shape (blob 4's bytes 30 and 31) is left as the blobs hold it.
struct TIdBlobs4to8;
void CriteriaToBlobs(const TSelectionCriteria& criteria, TIdBlobs4to8& blobs);
void CriteriaFromBlobs(const TIdBlobs4to8& blobs, TSelectionCriteria& criteria);

}  // namespace kv
