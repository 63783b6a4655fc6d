// A recording stand-in of the 2D component editor: "editDlg" answers the scripted results in turn
// (0 once the script is used up), logs its arguments, notes whether the editor's autosave file was
// still there, and leaves a file of its own in the working folder ("KVVIDEDA.TXT", the number of
// calls), as an editor leaves its edited files there.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/kvvideda_abi.h"

#define KV_VIDEDA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TScript {
  std::vector<std::int16_t> results;
  std::size_t at = 0;
  std::string log;
  int calls = 0;
};
TScript& Script() {
  static TScript script;
  return script;
}

bool Exists(const std::string& name) { return std::ifstream(name).good(); }

}  // namespace

KV_VIDEDA_EXPORT void KvVidedaTestReset(const std::int16_t* results, int count) {
  Script() = TScript{};
  for (int i = 0; i < count; ++i) Script().results.push_back(results[i]);
}

KV_VIDEDA_EXPORT const char* KvVidedaTestLog() { return Script().log.c_str(); }

KV_VIDEDA_EXPORT std::int16_t editDlg(const char* iniName, const char* homeFolder, const char* workingFolder,
                                      const char* parameterFile, std::int16_t unitSystem, std::int16_t parameter25,
                                      std::int16_t flag114, std::int16_t layerColour, std::int16_t parameter39,
                                      std::int16_t kind) {
  TScript& s = Script();
  ++s.calls;
  const std::string home = homeFolder ? homeFolder : "";
  const std::string work = workingFolder ? workingFolder : "";
  s.log += std::string(iniName ? iniName : "") + "|" + home + "|" + work + "|" + (parameterFile ? parameterFile : "") +
           "|" + std::to_string(unitSystem) + "|" + std::to_string(parameter25) + "|" + std::to_string(flag114) +
           "|" + std::to_string(layerColour) + "|" + std::to_string(parameter39) + "|" + std::to_string(kind) +
           (Exists(home + "ViDeda2d.asv") ? "|asv" : "") + (Exists(work + "VIDeda.cfg") ? "|cfg" : "") + ";";
  std::ofstream(work + "KVVIDEDA.TXT", std::ios::trunc) << s.calls << "\r\n";
  return s.at < s.results.size() ? s.results[s.at++] : 0;
}
