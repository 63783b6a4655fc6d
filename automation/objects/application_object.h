#pragma once
// The application object: the client's handle on the running program as a whole. It keeps no
// state: its members act on the main window (through TApplicationHost), the event gate, the
// global records and the connection record. The interactive menus only queue program keys; their
// results reach the client later as events.
#include <cstdint>
#include <string_view>

#include "automation/server/member_table.h"

namespace kv {

class TKvApplication final : public TAutoObject {
 public:
  TKvApplication() : TAutoObject("KvApplication") {}
};

// Program key codes the interactive members queue.
inline constexpr std::int16_t kIdentifyKeyCode = 579;
inline constexpr std::int16_t kSelectMenuKeyCode = 8132;
inline constexpr std::int16_t kViewDirecMenuKeyCode = 8135;
inline constexpr std::uint8_t kAbortChar = 3;  // Ctrl+C
inline constexpr std::size_t kDialogLineMax = 255;

// OpenDrawing's answers.
inline constexpr std::int16_t kOpenedForClient = 0;
inline constexpr std::int16_t kOpenAlreadyOpen = 1;     // or neither the drawing nor its in-use file
inline constexpr std::int16_t kOpenNoFile = 2;
inline constexpr std::int16_t kOpenModuleActive = 3;    // or the drawing is in use
inline constexpr std::int16_t kOpenSaveReadOnly = 5;
inline constexpr std::int16_t kOpenFailed = 6;
inline constexpr std::int16_t kOpenInUseLocked = 7;
// The current drawing could not be saved: it stays open and nothing else happens.
inline constexpr std::int16_t kOpenSaveFailed = 8;

// The caption shown when the opening left no drawing open.
inline constexpr std::int16_t kNoDrawingCaptionMessage = 4925;

// Closes the current drawing (saved first with save) and opens `fileName` (OEM) through the file
// layer's own steps; one of the answers above.
std::int16_t OpenDrawingForClient(bool save, std::string_view fileName);

// IKvApplication and its class.
void RegisterApplicationObject();

}  // namespace kv
