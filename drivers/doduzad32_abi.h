#pragma once
// The entry points of the tablet module (libdoduzad32.so), as the binding and the module both see
// them: C linkage, integers of 32 bits, an event as an opaque handle that stays valid until the
// next KvPD_getEvent.
//
// The window handle given to initPD is an eventfd of the program: the module signals it whenever
// tablet frames are queued, and the program then calls KvPD_getEvent with the private message
// word kDigitizerMessage until it answers 0. Setting lines ("device=/dev/input/eventN") are
// handed over through KvStream_write before initPD; the other stream entries only log.
//
// Contexts of switchContextPD: 0 takes the tablet for the program alone (the puck does not move
// the desktop's pointer), 2 gives it back to the desktop.
//
// Button numbers: 0 the left button or the pen tip, 1 the right button or the first stylus
// button, 2 side, 3 middle or the second stylus button, 4 extra, 5 forward, 6 back, 7 task, 8 to
// 17 the numbered buttons 0 to 9.
#include <cstdint>

namespace kv::pdmod {

inline constexpr std::uint32_t kDigitizerMessage = 32752;

using TPdEvent = const void*;

using TInitPD = std::int32_t(std::intptr_t window);
using TDeinitPD = void();
using TSwitchContextPD = std::int32_t(std::int32_t context);
using TGetOutExtPD = void(std::int32_t* x, std::int32_t* y);
using TKvStreamText = void(const char* text);
using TKvStreamInteger4 = void(std::int32_t value);
using TKvStreamFloat = void(float value);
using TKvPDGetEvent = std::int32_t(TPdEvent* event, std::uint32_t message, std::intptr_t data);
using TKvPDEventValue = std::int32_t(TPdEvent event);

extern "C" {
std::int32_t initPD(std::intptr_t window);
void deinitPD();
std::int32_t switchContextPD(std::int32_t context);
void getOutExtPD(std::int32_t* x, std::int32_t* y);
void KvStream_print(const char* text);
void KvStream_write(const char* text);
void KvStream_writeInteger4(std::int32_t value);
void KvStream_writeFloat(float value);
std::int32_t KvPD_getEvent(TPdEvent* event, std::uint32_t message, std::intptr_t data);
std::int32_t KvPD_getXPosition(TPdEvent event);
std::int32_t KvPD_getYPosition(TPdEvent event);
std::int32_t KvPD_getZPosition(TPdEvent event);
std::int32_t KvPD_getButtonNumber(TPdEvent event);
std::int32_t KvPD_isButtonPressed(TPdEvent event);
std::int32_t KvPD_isButtonDown(TPdEvent event);
std::int32_t KvPD_isButtonUp(TPdEvent event);
}

// The button-dialog module (libzadirav.so): edits the puck's buttons T1..T25 in a section of an
// INI file; 1 when the assignments were changed and saved.
using TButtonDlg = std::int32_t(const char* iniFile, const char* section);
extern "C" std::int32_t buttonDlg(const char* iniFile, const char* section);

}  // namespace kv::pdmod
