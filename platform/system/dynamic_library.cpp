#include "platform/system/dynamic_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/program_folder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

TModuleLoadFailure lastFailure;

void Fail(std::string file, std::int32_t error) {
  lastFailure.file = std::move(file);
  lastFailure.error = error;
}

bool IsRefusedName(std::string_view name) {
  return name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
         name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos;
}

// The name without a ".dll" ending (any case).
std::string_view BaseName(std::string_view name) {
  constexpr std::string_view kDll = ".dll";
  if (name.size() > kDll.size() && CompareCaseFree(name.substr(name.size() - kDll.size()), kDll) == 0)
    name.remove_suffix(kDll.size());
  return name;
}

// The file of the folder named wanted: the exact spelling, else the first case-free match in
// byte order (so the choice does not depend on the order the folder lists its entries in).
std::optional<std::string> FindEntry(const std::string& folder, const std::string& wanted) {
  std::error_code ec;
  if (fs::is_regular_file(folder + wanted, ec)) return wanted;
  std::optional<std::string> found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (CompareCaseFree(entry, wanted) != 0 || (found && *found <= entry)) continue;
    std::error_code fileEc;
    if (fs::is_regular_file(it->path(), fileEc)) found = entry;
  }
  return found;
}

bool HasElfMagic(const std::string& path, std::int32_t& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == EACCES ? kErrorAccessDenied : kErrorModNotFound;
    return false;
  }
  char magic[4] = {};
  const ssize_t n = read(fd, magic, sizeof magic);
  close(fd);
  if (n != static_cast<ssize_t>(sizeof magic) || std::memcmp(magic, "\x7f" "ELF", 4) != 0) {
    error = kErrorBadExeFormat;
    return false;
  }
  return true;
}

// The Windows code of a failed dlopen of an ELF file that exists and can be read: a missing
// import or a missing library it needs, else a file that is not a module of this machine.
std::int32_t ErrorFromDlerror(const char* text) {
  const std::string_view message = text ? text : "";
  if (message.find("undefined symbol") != std::string_view::npos) return kErrorProcNotFound;
  if (message.find("cannot open shared object file") != std::string_view::npos) return kErrorModNotFound;
  return kErrorBadExeFormat;
}

}  // namespace

TModuleHandle LoadModule(std::string_view name, std::int32_t& error) {
  return LoadModuleFrom(ModuleFolder(), name, error);
}

const TModuleLoadFailure& LastModuleLoadFailure() { return lastFailure; }

TModuleHandle LoadModuleFrom(const std::string& folder, std::string_view name, std::int32_t& error) {
  error = 0;
  lastFailure = {};
  if (IsRefusedName(name)) {
    error = kErrorInvalidName;
    Fail(std::string(name.substr(0, name.find('\0'))), error);
    return nullptr;
  }
  const std::string base(BaseName(name));
  const std::string wanted = "lib" + base + ".so";
  if (folder.empty() || folder.front() != '/') {
    error = kErrorModNotFound;
    Fail(folder + wanted, error);
    return nullptr;
  }
  std::optional<std::string> file = FindEntry(folder, wanted);
  if (!file) file = FindEntry(folder, base + ".so");
  if (!file) {
    error = kErrorModNotFound;
    Fail(folder + wanted, error);
    return nullptr;
  }
  const std::string path = folder + *file;
  // Told apart before dlopen, whose own messages may come translated.
  if (!HasElfMagic(path, error)) {
    Fail(path, error);
    return nullptr;
  }
  dlerror();
  TModuleHandle module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* text = dlerror();
    error = ErrorFromDlerror(text);
    Fail(path, error);
    if (text) lastFailure.loaderText = text;
  }
  return module;
}

bool ModuleFilePresent(std::string_view name) {
  if (IsRefusedName(name)) return false;
  const std::string folder = ModuleFolder();
  if (folder.empty() || folder.front() != '/') return false;
  const std::string base(BaseName(name));
  return FindEntry(folder, "lib" + base + ".so").has_value() || FindEntry(folder, base + ".so").has_value();
}

void* ModuleEntry(TModuleHandle module, std::string_view name) {
  if (!module || name.find('\0') != std::string_view::npos) return nullptr;
  dlerror();
  return dlsym(module, std::string(name).c_str());
}

void FreeModule(TModuleHandle module) {
  if (module) dlclose(module);
}

}  // namespace kv::platform
