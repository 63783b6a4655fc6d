/*
 * Builds the text depth first: a record's own fields, then its attributes, then the chains its
 * type owns, with holes, void contours and wall items passing through the same function again.
 * Each level adds two spaces of indent. Children come from the record's own store, or from the
 * drawing store when it names none. Chain order shows in the text, so the same children linked in
 * another order give a different text.
 */
#pragma once
// A text of an entity and everything that hangs below it (holes, path vertices and voids, wall
// items, wall-dimension point records, attributes), without the addresses that tie them together:
// two entities with equal texts are equal copies of each other wherever they are stored.
#include <cstdio>
#include <sstream>
#include <string>

#include "database/records/attributes.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/testing/entity_describe.h"

namespace kv::testing {

// DescribeEntity without the lines that hold addresses of the record, its links and its chains.
// The definition address of a symbol insert stays: a copy in the same store names the same one.
inline std::string DescribeWithoutAddresses(const TEntityRecord& r) {
  // These must match the field names DescribeEntity writes, whole and in the same case. An address
  // field missing here would make equal copies at different places compare as different.
  static const char* const kAddresses[] = {
      "addr",      "next",     "prev",      "layer",     "attrHead",  "attrTail",  "firstVertex",
      "lastVertex", "firstVoid", "lastVoid", "firstHole", "lastHole", "firstItem", "lastItem",
      "firstSub1", "lastSub1", "firstSub2", "lastSub2",  "ownerWall"};
  std::istringstream in(DescribeEntity(r));
  std::string line, text;
  while (std::getline(in, line)) {
    // A line without '=' is compared whole, because substr then takes everything.
    const std::string name = line.substr(0, line.find('='));
    bool address = false;
    for (const char* a : kAddresses) address = address || name == a;
    if (!address) text += line + "\n";
  }
  return text;
}

inline std::string DescribeAttributes(TRecordStore& store, TEntityAddress head, const std::string& indent) {
  std::string text;
  TEntityAddress at = head;
  // The limit ends a chain that links back to itself; entries after the 1000th do not appear in
  // the text.
  for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
    TAttributeRecord a;
    // The link to the next attribute is in the record that failed to read, so the walk ends with a
    // marker.
    if (!ReadAttributeIn(a, store, at)) return text + indent + "unreadable attribute\n";
    char line[160];
    // %g keeps six significant digits: 1234567 and 1234568 both print as 1.23457e+06 and count as
    // equal. The name and the text value are added outside the buffer, so its size does not cut
    // them.
    std::snprintf(line, sizeof line, "kind %d visible %d at %g %g %g size %g angle %g ", a.typ, a.visible,
                  double{a.positn.x}, double{a.positn.y}, double{a.positn.z}, double{a.txtsize}, double{a.txtang});
    text += indent + "attribute " + a.name.Str() + " " + line + a.str.Str() + " " + std::to_string(a.Int) + "\n";
    at = a.next;
  }
  return text;
}

inline std::string DescribePath(TRecordStore& store, TEntityAddress head, const std::string& indent) {
  std::string text;
  WalkPath(store, head, [&](const TPathCursor& c) {
    char line[128];
    std::snprintf(line, sizeof line, "vertex %d %d %g %g %g %g\n", c.kind, c.tag, double{c.pnt.x}, double{c.pnt.y},
                  double{c.pnt.z}, double{c.bulge});
    text += indent + line;
    // Returning true keeps the walk going to the next vertex.
    return true;
  });
  return text;
}

inline std::string DescribeEntityTree(const TEntityRecord& r, const std::string& indent = "") {
  TRecordStore& store = r.store ? *r.store : DrawingStore();
  std::string text;
  std::istringstream in(DescribeWithoutAddresses(r));
  for (std::string line; std::getline(in, line);) text += indent + line + "\n";
  text += DescribeAttributes(store, r.attrHead, indent + "  ");
  const std::string inner = indent + "  ";
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
      ForEachHole(store, r.firstHole, [&](const TEntityRecord& hole) {
        text += inner + "hole\n" + DescribeEntityTree(hole, inner);
        return true;
      });
      break;
    case TEntityType::polyline: {
      text += DescribePath(store, r.firstVertex, inner);
      TEntityAddress at = r.firstVoid;
      for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
        TEntityRecord contour;
        if (!ReadSubContour(contour, at, store)) break;
        text += inner + "void\n" + DescribeEntityTree(contour, inner);
        // The contour's vertices follow its tree one level deeper: at the top level "void" is
        // indented by two spaces and its vertices by four.
        text += DescribePath(store, contour.firstVertex, inner + "  ");
        at = contour.next;
      }
      break;
    }
    case TEntityType::revsurf: text += DescribePath(store, r.firstVertex, inner); break;
    case TEntityType::wall:
      ForEachWallItem(r, [&](const TEntityRecord& item) {
        text += inner + "item\n" + DescribeEntityTree(item, inner);
        return true;
      });
      break;
    case TEntityType::wallDim:
      for (TEntityAddress head : {r.firstSub1, r.firstSub2}) {
        // Written even for an empty chain, so a point that moves from one chain to the other
        // changes the text.
        text += inner + "points\n";
        TEntityAddress at = head;
        for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
          TWallDimSub sub;
          InitWallDimSub(sub);
          if (!ReadWallDimSubIn(sub, at, store)) break;
          TFieldText t;
          // Only the bytes from kWallDimSubJournalFrom to the record's end are compared; a
          // difference before them does not show.
          t.Bytes("point", sub.image.bytes + kWallDimSubJournalFrom, kWallDimSubSize - kWallDimSubJournalFrom);
          text += inner + t.Result();
          at = sub.Next();
        }
      }
      break;
    default: break;
  }
  return text;
}

}  // namespace kv::testing
