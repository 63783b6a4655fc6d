#pragma once
// Recording fakes of the foundation's ports for tests. Each installs itself for its lifetime.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/display_port.h"
#include "foundation/engine_port.h"
#include "foundation/message_box_port.h"
#include "foundation/path_port.h"
#include "foundation/shell_port.h"

namespace kv::testing {

class FakeEngine final : public TEnginePort {
 public:
  FakeEngine() { InstallEnginePort(this); }
  ~FakeEngine() override { InstallEnginePort(nullptr); }
  void ShowInfoMessage(std::int16_t message) override { calls.push_back("info " + std::to_string(message)); }
  void ShowMessageAndWaitKey(bool) override { calls.push_back("wait key"); }
  std::vector<std::string> calls;
};

// A device of one row per y, wide enough for the tests' x ranges.
class FakeDisplay final : public TDisplayPort {
 public:
  FakeDisplay() { InstallDisplayPort(this); }
  ~FakeDisplay() override { InstallDisplayPort(nullptr); }
  struct Put {
    int x1, y, x2;
    std::vector<std::uint8_t> bytes;
  };
  void DevicePutBits(int x1, int y, int x2, const std::uint8_t* buffer, int count) override {
    puts.push_back({x1, y, x2, std::vector<std::uint8_t>(buffer, buffer + count)});
  }
  void DeviceGetBits(int x1, int y, int x2, std::uint8_t* buffer, int count) override {
    gets.push_back({x1, y, x2, {}});
    for (int i = 0; i < count; ++i) buffer[i] = rows[y].size() > std::size_t(x1 + i) ? rows[y][x1 + i] : 0;
  }
  std::vector<Put> puts;
  std::vector<Put> gets;
  std::map<int, std::vector<std::uint8_t>> rows;
};

class FakeShell final : public TShellPort {
 public:
  FakeShell() { InstallShellPort(this); }
  ~FakeShell() override { InstallShellPort(nullptr); }
  void ShowCrtWindow(bool front) override { calls.push_back(front ? "show front" : "show"); }
  void HideCrtWindow() override { calls.push_back("hide"); }
  void PushCrtScreen() override { calls.push_back("push"); }
  void PopCrtScreen() override { calls.push_back("pop"); }
  void SaveCrtState() override { calls.push_back("save"); }
  void RestoreCrtState() override { calls.push_back("restore"); }
  std::vector<std::string> calls;
};

class FakePaths final : public TPathPort {
 public:
  FakePaths() { InstallPathPort(this); }
  ~FakePaths() override { InstallPathPort(nullptr); }
  std::string PathSlot(int slot) override { return slots.count(slot) ? slots[slot] : std::string(); }
  // The current folder while home is empty.
  std::string HomeFolder() override { return home.empty() ? TPathPort::HomeFolder() : home; }
  std::map<int, std::string> slots;
  std::string home;
};

// Records every box and answers with a set button.
class FakeMessageBoxes final : public TMessageBoxPort {
 public:
  FakeMessageBoxes() { InstallMessageBoxPort(this); }
  ~FakeMessageBoxes() override { InstallMessageBoxPort(nullptr); }
  struct Box {
    std::string text;
    std::string caption;
    unsigned style;
  };
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override {
    boxes.push_back({std::string(text), std::string(caption), style});
    return answer;
  }
  std::vector<Box> boxes;
  int answer = kIdOk;
};

}  // namespace kv::testing
