#pragma once
// Writing a confirmed element data sheet back into one element: a wall, a wall opening or a
// building polyline. Only the items the user changed (and, for some values, the items that hold a
// number) change the element, so a sheet confirmed for several elements at once changes in each
// only what was typed. Each update is one undo step.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"
#include "walls/data_sheet/data_sheet.h"

namespace kv {

// The label of every update's undo step.
inline constexpr std::int16_t kSheetUpdateLabel = 2902;
// An opening cannot take a width beyond its wall's length.
inline constexpr std::int16_t kOpeningWiderThanWallMessage = 6536;

// A wall's thickness, ExCenter, heights and links.
void UpdateWallFromSheet(TEntityRecord& wall, const TDataSheet& sheet);
// True when the opening's width will change: the update then needs the point that fixes it.
bool OpeningNeedsAnchor(const TEntityRecord& opening, const TDataSheet& sheet);
// An opening's width (at the point, when given), heights, depth and links; false when a value it
// needs cannot be had, and nothing is written then.
bool UpdateOpeningFromSheet(TEntityRecord& opening, const TDataSheet& sheet, bool usePoint, const TVec3& point);
// Polylines of Typ 1 (a room: its links, and its label lines rewritten, placed, created or removed
// by what the sheet gives them), Typ 2 (a slab) and Typ 3 (a column). A room's label lines start
// at the point when one is given.
void UpdateRoomPolylineFromSheet(TEntityRecord& polyline, const TDataSheet& sheet, bool usePoint, const TVec3& point);
void UpdateSlabPolylineFromSheet(TEntityRecord& polyline, const TDataSheet& sheet);
void UpdateSectionPolylineFromSheet(TEntityRecord& polyline, const TDataSheet& sheet);
// True when a computed label of a room would be placed and it carries none yet.
bool RoomLabelsNeedPoint(const TEntityRecord& polyline, const TDataSheet& sheet);
// The box of the room's label lines that get a text, as the point asked for them carries it:
// corners from the point (lower left) as wide as the widest line and as high as their lines
// stacked; `offset` takes the point to where the first line starts (the box's upper left).
void RoomUpdateLabelBox(const TEntityRecord& polyline, const TDataSheet& sheet, TVec3 (&box)[4], TVec3& offset);

// The section a column's catalogue record gives by its information text: 0 none (not a sized
// record), 1 round (the text holds the round mark too: one dimension), 2 rectangular (two).
inline constexpr int kColumnSectionNone = 0;
inline constexpr int kColumnSectionRound = 1;
inline constexpr int kColumnSectionRectangular = 2;
int ColumnSectionCode(std::string_view information);

// The record a link block of the sheet names (1 to 3), read through its dBase table in the
// database folder: field 1 of the field named by the message. False when the block was cleared, is
// no dBase link, names no plain table file or no record, or the lookup fails.
bool ReadSheetLinkField(const TDataSheet& sheet, int block, std::int16_t fieldMessage, std::string& value);
// The record's two lengths (width, height), from the catalogue's unit; false as above. A field that
// is not a number reads 0.
bool GetSheetLinkLengths(const TDataSheet& sheet, int block, float& width, float& height);
// The record fixes its element's size: its flag field holds the size mark.
bool SheetLinkFixesSize(const TDataSheet& sheet, int block);

// The steps of the updates.
// Code 3 depth, 4 and 6 bottom above the wall's base, 88 top above it, 7 floor offset.
void SetOpeningValue(int code, TEntityRecord& opening, const TEntityRecord& wall, float v);
// The wall takes width w1, its axis (and its openings') moved across so its reference face stays.
void SetWallWidth(TEntityRecord& wall, float w1);
// Link n (1 to 3) of the sheet written into the element, or removed when it was cleared.
void WriteSheetLink(TEntityRecord& element, const TDataSheet& sheet, int n);
// The opening takes width w, kept at its end, centre or start by where the point lies along it,
// and shifted back inside its wall; false (and the user told) when the wall is shorter than w.
bool ResizeOpeningAtPoint(TEntityRecord& opening, const TEntityRecord& wall, const TVec3& point, float w);

}  // namespace kv
