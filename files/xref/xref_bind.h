#pragma once
// Binding a reference drawing: its entities become ordinary entities of the drawing, on layers of
// the same names (created where the drawing has none), placed by the reference's matrix; nested
// reference drawings are bound in turn. The whole bind is one undo step: the layers created, the
// entities copied and the reference's removal go back together. A bind stopped because the
// drawing is full keeps what it copied and keeps the reference.
#include "foundation/text/message_numbers.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kXrefBindUndoLabel = Msg(6843);

// listedOnly: only the layers the reference shows, created visible; otherwise every layer, the
// unlisted ones created invisible. False when the bind was stopped.
bool BindXref(TEntityRecord& entity, bool listedOnly, const TMat4& parentMatrix, bool nested);

}  // namespace kv
