#pragma once
// A drawing file read back as a user's next session would open it: for the tests that check what a
// session left on disk.
#include <utility>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"

namespace kv::testing {

// What a drawing file holds once it is opened again: whether it opened and passed the check, its
// layers and the entities on them, in the order of the list.
struct TReopenedDrawing {
  bool opened = false;
  std::int16_t version = 0;
  int check = -100;
  int layers = 0;
  std::vector<TEntityRecord> entities;
  std::vector<int> vertices;  // of each entity's path chain (polylines), 0 without one
  std::vector<std::vector<float>> bulges;  // of each entity's path vertices (polylines), in order
  std::vector<std::vector<TEntityRecord>> wallItems;  // of each entity (walls), in chain order
  std::vector<std::vector<TEntityRecord>> holes;      // of each entity (polygons, slabs), in chain order
  std::vector<TLayerRecord> layerRecords;  // in list order
  // Of each entity: its attributes' names and string values, in chain order.
  std::vector<std::vector<std::pair<std::string, std::string>>> attributes;
  // The stored view of each kind 0..3, where one could be read.
  TViewRecord slotViews[4] = {};
  bool slotViewRead[4] = {};
  // The named views in chain order (at most 100: a looping chain ends there).
  std::vector<TViewRecord> namedViews;
  // The drawing's own attributes (the picture slots' among them), in chain order.
  std::vector<TAttributeRecord> drawingAttributes;
};

// Opens the file as the drawing store (which must be closed), reads it and closes it again.
inline TReopenedDrawing ReopenDrawingFile(const std::string& fileName) {
  TReopenedDrawing out;
  if (OpenRecordStore(fileName, DrawingStore()) != kOpenStoreOk) return out;
  out.opened = ReadDrawingHeader(out.version);
  if (out.opened) {
    out.check = CheckDrawingStore();
    out.layers = DrawingState().layerCount;
    for (int kind = 0; kind < 4; ++kind) {
      InitViewRecord(out.slotViews[kind]);
      out.slotViewRead[kind] = ReadView(out.slotViews[kind], ViewSlotAddress(kind));
    }
    for (TEntityAddress at = ViewState().NamedViewFirst(); !IsNilAddress(at) && out.namedViews.size() < 100;) {
      TViewRecord view;
      InitViewRecord(view);
      if (!ReadView(view, at)) break;
      out.namedViews.push_back(view);
      at = view.next;
    }
    TAttributeRecord own;
    for (TEntityAddress a = DrawingSettings().AttributeHead();
         out.drawingAttributes.size() < 100 && ReadAttribute(own, a); a = NextAttribute(own))
      out.drawingAttributes.push_back(own);
    for (TEntityAddress layerAt = DrawingState().firstLayer; !IsNilAddress(layerAt);) {
      TLayerRecord layer;
      if (!ReadLayer(layerAt, layer)) break;
      out.layerRecords.push_back(layer);
      for (TEntityAddress at = layer.first; !IsNilAddress(at) && out.entities.size() < 100;
           at = GetStoredNext(DrawingStore(), at)) {
        TEntityRecord record;
        if (!ReadEntity(record, at)) continue;
        out.entities.push_back(record);
        out.vertices.push_back(record.type == TEntityType::polyline ? CountPathVertices(record.firstVertex) : 0);
        std::vector<float> bulges;
        if (record.type == TEntityType::polyline) {
          WalkPath(DrawingStore(), record.firstVertex, [&](const TPathCursor& c) {
            bulges.push_back(c.kind == kSegmentArc ? c.bulge : 0.0f);
            return true;
          });
        }
        out.bulges.push_back(std::move(bulges));
        std::vector<TEntityRecord> items;
        if (record.type == TEntityType::wall) {
          ForEachWallItem(record, [&](const TEntityRecord& item) {
            items.push_back(item);
            return true;
          });
        }
        out.wallItems.push_back(std::move(items));
        std::vector<TEntityRecord> holes;
        if (record.type == TEntityType::polygon || record.type == TEntityType::slab3d) {
          ForEachHole(DrawingStore(), record.firstHole, [&](const TEntityRecord& hole) {
            holes.push_back(hole);
            return true;
          });
        }
        out.holes.push_back(std::move(holes));
        std::vector<std::pair<std::string, std::string>> named;
        TAttributeRecord attribute;
        for (TEntityAddress a = record.attrHead; named.size() < 100 && ReadAttribute(attribute, a);
             a = NextAttribute(attribute))
          named.emplace_back(attribute.name.Str(), attribute.str.Str());
        out.attributes.push_back(std::move(named));
      }
      layerAt = layer.next;
    }
  }
  CloseRecordStoreEx(DrawingStore(), false, false);
  return out;
}

}  // namespace kv::testing
