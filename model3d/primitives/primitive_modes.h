#pragma once
// The 3D primitive commands: the slab (1015), the skew box (1014), the 3D arc (1013) and the
// truncated cone (1019). Each repeats until the user backs out with Shift+F10 and stores every
// solid as one undo step and a group of its own (model3d/commands/command_frame.h).
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kSlabMode = 1015;
inline constexpr std::int16_t kSkewBoxMode = 1014;
inline constexpr std::int16_t kArc3DMode = 1013;
inline constexpr std::int16_t kTruncConeMode = 1019;

// The rubber bands of the commands, drawn at the cursor: the slab's outline, the box, the cone's
// top arc.
inline constexpr std::int16_t kEchoSlabBand = 80;
inline constexpr std::int16_t kEchoSkewBox = 81;
inline constexpr std::int16_t kEchoConeTop = 82;

// The slab's input methods (0..6) and their labels, which are also their undo labels.
inline constexpr int kSlabMethods = 7;
inline constexpr std::int16_t kSlabMethodLabels[kSlabMethods] = {Msg(4399), Msg(4400), Msg(4406), Msg(4401),
                                                                 Msg(4402), Msg(4404), Msg(4405)};
inline constexpr std::int16_t kSkewBoxRectangleLabel = Msg(4752);
inline constexpr std::int16_t kSkewBoxParallelogramLabel = Msg(4379);
inline constexpr std::int16_t kArc3DLabel = Msg(4381);
inline constexpr std::int16_t kTruncConeLabel = Msg(4371);
// The box's refusal of a flat edge.
inline constexpr std::int16_t kSkewBoxFlatMessage = Msg(5347);

void RegisterSlabMode();
void RegisterSkewBoxMode();
void RegisterArc3DMode();
void RegisterTruncConeMode();
// All four and their echo drawers.
void RegisterPrimitiveModes();

}  // namespace kv
