#include "engine/core/command_objects.h"

#include "engine/ports/root_menu.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

void TCustomMenu::RequestRun(std::int16_t& result) {
  result = kCommandObjectMode;
  ModeParameterPointer() = this;
}

void TCustomMenu::ShowEchoAtCursor() {
  SetEchoObject(this);
  showsEcho_ = true;
}

void TCustomMenu::TakeEchoBack() {
  if (!showsEcho_) return;
  // The picture on the screen was drawn by this object: it takes it away itself while it lives,
  // or the cursor's next hide would have nobody left to ask.
  HideCrosshair();
  ReleaseEchoObject(this);
  if (Sys().echoKind == kEchoObject) Sys().echoKind = 0;
  showsEcho_ = false;
}

void VmSetEntry(std::int32_t address) {
  TVmRegisters& vm = VmRegisters();
  vm.ip = address;
  vm.sourceUnit = 0;
  vm.sourceLine = 0;
}

void VmSetStack(std::int32_t address) {
  TVmRegisters& vm = VmRegisters();
  vm.stackBase = address;
  vm.stackTop = address;
  vm.stackLimit = kVmStackLimit;
}

namespace {
namespace command_objects {

// The object owns the whole state of its command; the frame holds nothing.
struct TCommandObjectFrame {};

// The object's answer; once it leaves, its owner frees it, so nothing may point at it any more.
std::int16_t CommandObjectResult(TCustomMenu& object) {
  const std::int16_t next = object.NextMode();
  if (next == kModeLeave) object.TakeEchoBack();
  return next;
}

struct TProjectPropertiesFrame {
  std::int32_t step;
  std::uint8_t globalCommands;
};

constexpr std::int32_t kPropertiesDone = 0;
constexpr std::int32_t kPropertiesShow = 1;

std::int16_t ProjectPropertiesStep(TProjectPropertiesFrame& s) {
  if (s.step == kPropertiesShow) {
    // The dialog is modal: it returns only when closed, so the mode stays one pass and leaves.
    ProjectPropertiesPort().ShowProjectProperties();
    return kModeStay;
  }
  SetGlobalCommandsFlag(s.globalCommands != 0);
  return kModeLeave;
}

}  // namespace command_objects
}  // namespace

void RegisterCommandObjectModes() {
  using namespace command_objects;
  RegisterMode(kCommandObjectMode,
               DefineMode<TCommandObjectFrame, TCustomMenu*>(
                   [](TCommandObjectFrame&, TCustomMenu* object) -> std::int16_t {
                     if (object == nullptr) return kModeLeave;
                     object->SetOp(0).Start();
                     return CommandObjectResult(*object);
                   },
                   [](TCommandObjectFrame&, TCustomMenu* object) -> std::int16_t {
                     if (object == nullptr) return kModeLeave;
                     object->HandleEvent();
                     return CommandObjectResult(*object);
                   },
                   [](TCommandObjectFrame&, TCustomMenu* object) {
                     if (object == nullptr) return;
                     object->SetOp(0).Cancel();
                     (void)object->NextMode();  // asked as after every call; an abort ignores it
                     object->TakeEchoBack();
                   }));

  RegisterMode(kProjectPropertiesMode,
               DefineMode<TProjectPropertiesFrame, void>(
                   [](TProjectPropertiesFrame& s) {
                     s.step = kPropertiesShow;
                     s.globalCommands = GetGlobalCommandsFlag() ? 1 : 0;
                     return ProjectPropertiesStep(s);
                   },
                   [](TProjectPropertiesFrame& s) {
                     s.step = kPropertiesDone;
                     return ProjectPropertiesStep(s);
                   },
                   [](TProjectPropertiesFrame& s) { s.step = kPropertiesDone; }));
}

}  // namespace kv
