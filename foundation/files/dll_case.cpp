#include "foundation/files/dll_case.h"

#include <stdexcept>

#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {

// The string table's texts of the module boxes and their caption.
constexpr int kTextCaption = 1000;
constexpr int kTextCannotLoad = 2014;
constexpr int kTextEntryMissing = 2015;
// The text of Windows code c is the string table's text kTextErrorCodeBase + c.
constexpr int kTextErrorCodeBase = 10000;

// The template with each "%s" or "%d" replaced by the next argument, in order.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
        next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

void ShowErrorBox(const std::string& text) {
  MessageBoxPort().ShowMessageBox(text, LoadResourceText(kTextCaption), kMbOk | kMbIconError);
}

}  // namespace

TDllCase::~TDllCase() {
  // The descendant's entry fields are gone by now: free the module without touching them.
  clearBound_.clear();
  Release();
}

std::string TDllCase::ReportedName() const {
  const std::size_t separator = DllName.find_last_of("/\\:");
  const std::size_t dot = DllName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (hasExtension ? DllName.substr(0, dot) : DllName) + ".dll";
}

bool TDllCase::Load() {
  if (Handle) return true;
  std::int32_t error = 0;
  Handle = platform::LoadModule(DllName, error);
  if (!Handle) {
    // The file looked for and the loader's reason tell a user what to mend; a Windows code would not.
    const platform::TModuleLoadFailure& failure = platform::LastModuleLoadFailure();
    std::string reason = failure.loaderText;
    if (reason.empty()) reason = LoadResourceText(kTextErrorCodeBase + failure.error);
    if (reason.empty()) reason = std::to_string(failure.error);
    ShowErrorBox(FormatText(LoadResourceText(kTextCannotLoad), {ReportedName(), failure.file, reason}));
    return false;
  }
  mandatoryMissing_ = false;
  BindEntryPoints();
  if (mandatoryMissing_) {
    // A module without what it must offer is of no use; keep nothing of it.
    Unload();
    return false;
  }
  return true;
}

void TDllCase::Unload() {
  for (const auto& clear : clearBound_) clear();
  clearBound_.clear();
  Release();
}

void TDllCase::Release() {
  platform::FreeModule(Handle);
  Handle = nullptr;
}

void* TDllCase::GetEntryPoint(std::string_view name, bool mandatory) {
  void* address = platform::ModuleEntry(Handle, name);
  if (!address && mandatory) {
    mandatoryMissing_ = true;
    ShowErrorBox(FormatText(LoadResourceText(kTextEntryMissing), {name, ReportedName()}));
  }
  return address;
}

void GMsetOperationA() { throw std::runtime_error("GMset"); }
void GMsetOperationB() { throw std::runtime_error("GMset"); }
void GMsetOperationC() { throw std::runtime_error("GMset"); }

}  // namespace kv
