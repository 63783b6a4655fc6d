#pragma once
// The macro rows on entity records, filters, selection-set membership and picking. Each takes the
// VM addresses of the records it works on, reads their images (macro/records/) and writes them
// back as its row says; the answer is 0 or the VM error to report (81 for a record outside the
// address space, 1276, 1323).
//
// Nothing a macro hands over is trusted: an image is taken in only when it reads back sane, and
// every address it carries is checked before any read or write. An entity's own address must read
// back as an entity on one of the drawing's layers (for reading, also a member of one of the
// drawing's symbol definitions, which stands on no layer); a record's attribute and child-chain anchors
// must be those the stored entity has (nil for a record the drawing does not hold); a layer must be
// one of the drawing's. A record or address that fails answers as nil does: false, 0 or nothing,
// with no error box.
#include <cstdint>
#include <functional>
#include <string_view>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TVmMemory;

// An entity of the drawing at the address, on one of its layers; read into record.
bool VmIsDrawingEntity(TEntityAddress address, TEntityRecord& record);
// The same for a row that changes the entity: a symbol definition's member does not answer.
bool VmIsWritableEntity(TEntityAddress address, TEntityRecord& record);
// Takes the filter image at the address in and hands the filter to use when it is sound; 0, or 81
// for an image outside the address space. A filter that is not sound is not used.
std::int16_t VmUseFilter(std::int32_t filterAt, const std::function<void(TEntityFilter&)>& use);

// ---- Entity records ----------------------------------------------------------------------------
std::int16_t VmUpdateEntity(std::int32_t recordAt);                   // 129
std::int16_t VmDrawEntity(std::int32_t recordAt, std::int16_t mode);  // 130
std::int16_t VmDeleteEntity(std::int32_t recordAt);                   // 131
std::int16_t VmPickEntity(std::int32_t recordAt, float x, float y, std::int32_t filterAt, bool flag,
                          bool& found);                               // 166
std::int16_t VmAddEntity(std::int32_t recordAt);                      // 178
std::int16_t VmMoveEntity(std::int32_t recordAt, const TVec3& d);     // 182
std::int16_t VmReadEntity(std::int32_t recordAt, std::int32_t address, bool& found);  // 187
// The same on the memory VmMemory() gives, for the run loop, which holds it: a walk's step looks
// nothing up in the context.
std::int16_t VmReadEntityIn(TVmMemory& m, std::int32_t recordAt, std::int32_t address, bool& found);
std::int16_t VmReadGroupStart(std::int32_t recordAt);                 // 213
std::int16_t VmEntityNear(std::int32_t recordAt, std::int32_t pointAt, float distance, bool& near);  // 228

// ---- Filters -----------------------------------------------------------------------------------
std::int16_t VmFilterFirst(std::int32_t filterAt, std::int32_t& address);                          // 185
std::int16_t VmFilterNext(std::int32_t recordAt, std::int32_t filterAt, std::int32_t& address);    // 186
std::int16_t VmFilterNextIn(TVmMemory& m, std::int32_t recordAt, std::int32_t filterAt, std::int32_t& address);
// 188 (allLayers false), 189.
std::int16_t VmFilterInit(std::int32_t filterAt, bool allLayers);
std::int16_t VmFilterScope(std::int32_t filterAt, std::int16_t scope);       // 190
std::int16_t VmFilterStopAtLayerEnd(std::int32_t filterAt);                  // 191
// Takes the filter in, lets the change work on it and writes it back when the change answers
// true: the other rows that switch a filter's options. 0, or 81.
std::int16_t VmChangeFilter(std::int32_t filterAt, const std::function<bool(TEntityFilter&)>& change);
std::int16_t VmFilterLayer(std::int32_t filterAt, std::int32_t layer);       // 192
std::int16_t VmFilterWindow(std::int32_t filterAt, float x1, float y1, float x2, float y2);  // 193
std::int16_t VmFilterType(std::int32_t filterAt, std::int16_t type);         // 194
std::int16_t VmFilterChain(std::int32_t filterAt, std::int32_t recordAt);    // 195
std::int16_t VmFilterGroup(std::int32_t filterAt, std::int32_t recordAt);    // 196
std::int16_t VmFilterSet(std::int32_t filterAt, std::int16_t set);           // 197
std::int16_t VmFilterSymbol(std::int32_t filterAt, std::int32_t definitionAt);  // 198
std::int16_t VmFilterAttribute(std::int32_t filterAt, std::string_view name);   // 225

// ---- Selection sets ----------------------------------------------------------------------------
std::int16_t VmSetAdd(std::int16_t set, std::int32_t recordAt);                  // 217
std::int16_t VmSetRemove(std::int16_t set, std::int32_t recordAt, bool& removed);  // 218
std::int16_t VmSetHas(std::int16_t set, std::int32_t recordAt, bool& member);   // 219
std::int16_t VmSetRemoveAll(std::int32_t recordAt);                             // 227

// 208: the current drawing scale in the status bar.
void VmShowScaleStatus();

}  // namespace kv
