#pragma once
// The 3D body writer shared by the VRML export and the own DXF writer, and the VRML export itself.
//
// A VRML V1.0 file is one separator holding, for every face of every 3D entity, a material of the
// entity's colour, the face's coordinates (drawing units, as the face vectoriser delivers them)
// and an indexed face set. Into a DXF file the same faces go as 3DFACE records (invisible edges
// from the edge flags), and the slabs of the building parts 4610 and 4611 with holes or more than
// four vertices as a closed POLYLINE with elevation and thickness.
//
// The file is written beside the target under a new name and renamed over it only when it was
// written whole: after a write error or a cancel the previous file stays as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "dxf/ownwriter/dxf_writer.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kVrmlStartMessage = Msg(1544);
inline constexpr std::int16_t kVrmlDoneMessage = Msg(3521);
inline constexpr std::int16_t kVrmlProgressCaption = Msg(6660);
inline constexpr std::int16_t kOwnWriterProgressMessage = Msg(1909);
inline constexpr std::int16_t kOwnWriterPercentMessage = Msg(957);
inline constexpr std::int16_t kOwnWriterFailedMessage = Msg(2108);
// The building-part kinds whose large slabs the DXF gets as polylines.
inline constexpr std::int16_t kSlabPolylineKindA = 4610;
inline constexpr std::int16_t kSlabPolylineKindB = 4611;

// The menu's VRML export of the open drawing; true when the file was written.
bool ExportVrmlFile(const std::string& fileName);

// The body: head, the faces of every exported entity, the closing brace.
void ExportVrml(TDxfWriter& w);
// The entities of the layers exported: every visible layer, the hidden ones too unless only the
// visible ones are exported.
std::int64_t CountVrmlEntities(const TDxfWriter& w);
void WriteVrmlEntity(TDxfWriter& w, const TLayerRecord& layer, const TEntityRecord& entity);
void WriteVrmlSlab(TDxfWriter& w, const TEntityRecord& slab, const TLayerRecord& layer);
void WriteVrmlFace(TDxfWriter& w, const TEntityRecord& polygon, const TLayerRecord& layer);
void WriteVrmlVector(TDxfWriter& w, const TVec3& v, std::string_view tail = {});

// Whether a layer is exported under the context's layer rule.
bool IsOwnWriterLayerExported(const TDxfWriter& w, const TLayerRecord& layer);

// A new file beside the target: its name, and the rename over the target at the end.
std::string OwnWriterScratchName(std::string_view target);
// Creates the scratch file as the writer's channel; false (file error text shown) when it cannot.
bool OpenOwnWriterFile(TDxfWriter& w, std::string_view target);
// Flushes and closes; with no error the scratch file replaces the target, else it is deleted and
// the target left alone. True when the target now holds the new file.
bool CloseOwnWriterFile(TDxfWriter& w, std::string_view target);

}  // namespace kv
