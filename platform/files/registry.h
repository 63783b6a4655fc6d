#pragma once
// The registry of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, as a small store of string values in
// files: one file per root key, "HKEY_LOCAL_MACHINE.reg" and "HKEY_CURRENT_USER.reg", in the
// registry folder $XDG_CONFIG_HOME/kavrel (default ~/.config/kavrel).
//
// A file lists keys and their values in the manner of a Windows ".reg" export, UTF-8, LF:
//
//   ; a comment
//   [SOFTWARE\Morvalin\KAVREL\10.30\ger_Zeltabor]
//   "Path"="/home/eva/.local/share/kavrel/"
//   @="the key's default value"
//
// Inside the quotes "\\" stands for "\", "\"" for a quote, "\n" and "\r" for the line ends. Key
// paths and value names are found without regard to case, and a key's components are separated by
// "\" (empty components count for nothing). A key listed twice is one key: its later values add to
// it, a later value replacing an earlier one of the same name. Every key's parents exist with it.
//
// The store is read afresh by every call, as other processes may write it too, and a write replaces
// its file as a whole (a temporary file renamed over it, platform/files/ini_file.h). Texts are UTF-8.
#include <string>
#include <string_view>

namespace kv::platform {

enum class TRootKey { kLocalMachine, kCurrentUser };

// The registry folder, ending in "/"; empty when neither XDG_CONFIG_HOME nor HOME names one.
std::string RegistryFolder();
// The file of a root key; empty when there is no registry folder.
std::string RegistryFileName(TRootKey root);

// The registry object of the class library: one root key, at most one open key.
class TRegistry {
 public:
  explicit TRegistry(TRootKey root = TRootKey::kCurrentUser) : root_(root) {}
  virtual ~TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRootKey RootKey() const { return root_; }
  // Changes the root key; an open key is closed.
  void SetRootKey(TRootKey root);

  // Opens a key for reading and writing. A leading "\" makes the key absolute (from the root key);
  // otherwise it is relative to the open key, when one is open. With canCreate and a non-empty key
  // a missing key is created (with its parents); otherwise a missing key fails. A key that cannot
  // be written fails too. On success the key becomes the open key and the current path is
  // extended ("\" between the parts) for a relative key.
  virtual bool OpenKey(std::string_view key, bool canCreate);
  // The same without creating, for reading only: writes to the key then fail.
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();

  bool HasCurrentKey() const { return open_; }
  // The path of the open key as it was opened: absolute keys without their "\".
  const std::string& CurrentPath() const { return currentPath_; }

  // Whether a key exists, by the same rule of absolute and relative keys.
  bool KeyExists(std::string_view key) const;
  bool ValueExists(std::string_view name) const;
  // The string value of the open key; false when no key is open or the value is missing.
  bool ReadString(std::string_view name, std::string& value) const;
  // false when no key is open, it was opened for reading only, or the store cannot be written.
  bool WriteString(std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view name);

 protected:
  enum class TAccess { kRead, kFull };
  // Opens the key with that access (creating it when create is set), by the rule of OpenKey.
  bool Open(std::string_view key, bool create, TAccess access);

 private:
  // The absolute path of a key given to OpenKey or KeyExists.
  std::string Absolute(std::string_view key) const;

  TRootKey root_;
  bool open_ = false;
  bool writable_ = false;
  std::string currentKey_;   // normalised absolute path
  std::string currentPath_;  // as the class library reports it
};

}  // namespace kv::platform
