#include "shell/startup/program_input.h"

#include <utility>

#include "engine/input/event_gate.h"
#include "engine/input/input_read.h"
#include "engine/input/key_buffer.h"
#include "kavrel_version.h"

namespace kv {

namespace {

constexpr std::string_view kKeysOption = "--keys=";
constexpr std::string_view kPortsOption = "--ports";
constexpr std::string_view kUnattendedOption = "--unattended";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";

}  // namespace

TProgramOptions ParseProgramOptions(const std::vector<std::string>& argv) {
  TProgramOptions options;
  for (const std::string& a : argv) {
    if (a.rfind("--", 0) != 0) continue;
    if (a.rfind(kKeysOption, 0) == 0) {
      options.keys.push_back(a.substr(kKeysOption.size()));
    } else if (a == kPortsOption) {
      options.listPorts = true;
    } else if (a == kUnattendedOption) {
      options.unattended = true;
    } else if (a == kHelpOption) {
      options.help = true;
    } else if (a == kVersionOption) {
      options.version = true;
    } else {
      options.unknown.push_back(a);
    }
  }
  return options;
}

std::string ProgramUsageText() {
  return "Usage: kavrel [DRAWING [MACRO]] [OPTIONS]\n"
         "\n"
         "Starts Kavrel, the architectural CAD program. DRAWING is the drawing file (.vx6) to open;\n"
         "without one the start dialog opens a drawing or makes a new one. MACRO names a macro\n"
         "that runs once the drawing is open.\n"
         "\n"
         "Options:\n"
         "  --keys=TEXT   type TEXT as a keyboard macro once the program waits for input with no\n"
         "                keys left (repeatable, one text after the other): ^ separates items, $ is\n"
         "                Enter, E^ Esc, F1..F0 the keys F1..F10, S1..S0 Shift+F1..Shift+F10\n"
         "  --ports       list every service port as installed, default or stand-in, and end\n"
         "  --unattended  write message boxes to standard error and answer them with their first\n"
         "                button\n"
         "  --help        show this text and end\n"
         "  --version     show the program's version and end\n"
         "\n"
         "Exit codes: 0 normal end, 2 a command line the program does not understand, 9 an internal\n"
         "error of the command engine, 11 the start-up drawing choice left, 12 the start failed.\n";
}

std::string ProgramVersionLine() { return std::string(kProgramName) + " " + kVersionText + "\n"; }

TProgramInput::TProgramInput(TEventGate& gate, TPostLater postLater, TProgramOptions options)
    : gate_(gate), postLater_(std::move(postLater)), options_(std::move(options)) {}

bool TProgramInput::ReadInputEvent(TInputEvent& event) {
  if (nextKeys_ < options_.keys.size() && !KeyWaiting()) {
    postLater_([this, text = options_.keys[nextKeys_]] { gate_.PostMacroText(text); });
    ++nextKeys_;
  }
  return LayerInputPort().ReadInputEvent(event);
}

std::int16_t TProgramInput::ReadKey() { return LayerInputPort().ReadKey(); }

}  // namespace kv
