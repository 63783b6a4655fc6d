#pragma once
// The macros' system variables: numbered fields of the current layer, the current entity style,
// the drawing settings, the view state and the program's own state that LDSV and STSV copy as
// bytes. The width comes with the instruction, so every copy is held to what is left of the
// field's record from the field's offset: compiled code may read across neighbouring fields of
// one record, never beyond it.
//
// Records as the macros see them (the macro ABI):
//   layer   45 bytes: 0 colour i16; 2, 6 snapdivs x, y; 10, 14 showdivs x, y; 18, 22 shw1divs
//           x, y; 26, 30 gridorg x, y (f32 each); 34, 35, 36 snapgrid and the two grid switches
//           (a byte each); 37 the ortho frame's direction count (i32, kept to 16 bits on writing);
//           41 the grid rotation (f32).
//   style   16 bytes: colour, linetype, width, attr (i16 each), factor, ovrshut (f32 each).
//   settings and view state: their stored images (drawing_settings.h, view_state.h).
//   program 4 bytes per number (15, 16, 89, 106, 111-114, 142-146), kept in Sys().vm.
#include <cstdint>

namespace kv {

enum class TSystemVariableRecord : std::uint8_t { none, layer, style, settings, view, program };

struct TSystemVariableField {
  TSystemVariableRecord record = TSystemVariableRecord::none;
  int offset = 0;
  int size = 0;  // of the whole record the field lies in
};

inline constexpr int kMacroLayerImageSize = 45;
inline constexpr int kMacroStyleImageSize = 16;
inline constexpr int kSystemVariableLast = 193;

// Record none for 91, a negative number or one above 193.
TSystemVariableField SystemVariableField(int k);

// True when k is in the table and n bytes from its field stay within the field's record.
bool SystemVariableSpanValid(int k, int n);

// Copies n bytes of variable k into bytes (memory order). False, with nothing read, for a number
// outside the table or an n below 0 or beyond the field's record.
bool LoadSystemVariable(int k, int n, std::uint8_t* bytes);
// Copies n bytes into variable k with the side effects of a store: k = 0 gives the current style
// the layer's colour, k = 43 sets the loaded-drawing mirror of that switch, k from 0 to 13 writes
// the current layer back. False, with nothing written, as for LoadSystemVariable, and when the
// current layer cannot be read.
bool StoreSystemVariable(int k, int n, const std::uint8_t* bytes);

}  // namespace kv
