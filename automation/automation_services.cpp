#include "automation/automation_services.h"

#include "automation/automation_library.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "automation/server/object_table.h"
#include "database/ports/automation.h"
#include "display/ports/automation.h"
#include "files/main_file_handlers.h"

namespace kv {

namespace {

// Events are worth sending while the server has objects; the functions themselves test the sink.
class TAutomationEvents final : public TAutomationPort {
 public:
  bool HasAutomationClients() override { return AutomationObjectCount() > 0; }
  void FireEntityEvent(const TEntityRecord& record, std::int16_t event, bool cancelled) override {
    kv::FireEntityEvent(record, event, cancelled);
  }
  void FireDrawingClosed(bool saved, std::string_view name) override {
    TComConnInfo& info = ComConnInfo();
    if (saved) info.SaveOnQuit = true;
    kv::FireDrawingClosed(kEventDrawingClosed, info.SaveOnQuit, name, "");
  }
  void FireQuit() override { kv::FireQuit(kEventQuit); }
  void FireLayerStateChanged(std::string_view name, std::int16_t event) override {
    kv::FireLayerStateChanged(name, event);
  }
};

class TAutomationDisplayEvents final : public TDisplayEventsPort {
 public:
  bool ClientsConnected() override { return AutomationObjectCount() > 0; }
  void DisplayModeChanged(std::int16_t oldKind, std::int16_t newKind) override {
    FireDisplayModeChanged(oldKind, newKind);
  }
};

class TAutomationClient final : public TAutomationClientPort {
 public:
  // A client that asked for the end is still the one the close answers to, its objects gone or not.
  bool ClientConnected() override { return AutomationObjectCount() > 0 || ComConnInfo().QuitByClient; }
  bool QuitByClient() override { return ComConnInfo().QuitByClient; }
  bool SaveOnQuit() override { return ComConnInfo().SaveOnQuit; }
  void SetSaveOnQuit(bool saved) override { ComConnInfo().SaveOnQuit = saved; }
  void SetNotInteractive() override { ComConnInfo().notInteractive = true; }
  void FireDrawingClosed(bool saved, std::string_view oldName, std::string_view newName) override {
    kv::FireDrawingClosed(kEventDrawingClosed, saved, oldName, newName);
  }
};

TAutomationEvents automationEvents;
TAutomationDisplayEvents automationDisplayEvents;
TAutomationClient automationClient;

}  // namespace

void InstallAutomationServices() {
  RegisterAutomationLibrary();
  InstallAutomationPort(&automationEvents);
  InstallPort<TDisplayEventsPort>(&automationDisplayEvents);
  InstallPort<TAutomationClientPort>(&automationClient);
}

void EndWhenLastObjectGoes(std::function<void()> closeWindow) {
  SetLastObjectReleased([closeWindow = std::move(closeWindow)] {
    TComConnInfo& info = ComConnInfo();
    // A client that asked for the end with a save and then went keeps its save.
    if (!info.QuitByClient) {
      info.QuitByClient = true;
      info.SaveOnQuit = false;
    }
    closeWindow();
  });
}

}  // namespace kv
