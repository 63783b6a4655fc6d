/*
 * Keeps registry keys and string values in one text file per root key. A call that looks up or
 * changes something loads the file into a THive through LoadHive and Parse and works on that copy.
 * A change goes back through Serialise and SaveHive. Between calls a TRegistry holds no values,
 * just its root key, the open key's path and whether it may write, so Open must succeed before
 * values can be read or written. Path and name comparisons go through Components and SameText,
 * which makes them independent of case and extra separators.
 */
#include "platform/files/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace kv::platform {
namespace {

// One listed key with its values in file order. Names are unique without regard to case because
// SetValue fills the list, and an empty name is the key's default value.
struct THiveKey {
  std::string path;  // normalised
  std::vector<std::pair<std::string, std::string>> values;
};

// Holds the keys listed in the file, in their order. A parent such as A of a listed A\B exists
// without an entry here, so HiveHasKey can find a key for which FindKey returns null.
struct THive {
  std::vector<THiveKey> keys;
};

// Splits at backslashes and drops empty parts, so "\A\\B\" gives A and B.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Normalise(std::string_view path) {
  std::string result;
  for (const std::string& part : Components(path)) {
    if (!result.empty()) result += '\\';
    result += part;
  }
  return result;
}

bool SameText(std::string_view a, std::string_view b) { return CompareCaseFree(a, b) == 0; }

// Whether key lies at or below path (both normalised).
bool AtOrBelow(std::string_view key, std::string_view path) {
  // Comparing whole components keeps "AB" from counting as a key below "A", which a plain prefix
  // test would allow.
  const std::vector<std::string> k = Components(key);
  const std::vector<std::string> p = Components(path);
  if (k.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!SameText(k[i], p[i])) return false;
  }
  return true;
}

THiveKey* FindKey(THive& hive, std::string_view path) {
  const std::size_t depth = Components(path).size();
  for (THiveKey& key : hive.keys) {
    if (Components(key.path).size() == depth && AtOrBelow(key.path, path)) return &key;
  }
  return nullptr;
}

bool HiveHasKey(const THive& hive, std::string_view path) {
  // The empty path is the root key itself, which exists even in an empty store.
  if (path.empty()) return true;
  for (const THiveKey& key : hive.keys) {
    if (AtOrBelow(key.path, path)) return true;
  }
  return false;
}

// ---- The file format ---------------------------------------------------------------------------

std::string Quote(std::string_view text) {
  // Line ends must be escaped because Parse splits the file at each "\n" before it looks at
  // quotes.
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + '"';
}

// Reads a quoted text at pos; false when it is not one.
bool Unquote(std::string_view line, std::size_t& pos, std::string& text) {
  text.clear();
  if (pos >= line.size() || line[pos] != '"') return false;
  // An escaped quote does not end the text: "a\"b" yields a"b. On success pos stands just after
  // the closing quote, where Parse expects "=" or the end. After a backslash, characters other
  // than n and r stand for themselves.
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      c = line[++pos];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    text += c;
  }
  return false;
}

// Replacing a value keeps its place and the first spelling of its name: "Path" followed by "path"
// stays "Path" with the later value.
void SetValue(THiveKey& key, std::string_view name, std::string_view value) {
  for (auto& entry : key.values) {
    if (SameText(entry.first, name)) {
      entry.second = std::string(value);
      return;
    }
  }
  key.values.emplace_back(std::string(name), std::string(value));
}

// Returns the existing entry or appends one. The reference may dangle after the next append, as
// the vector can move its elements.
THiveKey& AddKey(THive& hive, std::string_view path) {
  if (THiveKey* key = FindKey(hive, path)) return *key;
  hive.keys.push_back({std::string(path), {}});
  return hive.keys.back();
}

THive Parse(std::string_view bytes) {
  THive hive;
  THiveKey* current = nullptr;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.rfind(']');
      // The last "]" closes the header, so a key name may itself contain one. For "[A]" close is 2
      // and one character is taken. A header without "]" clears current, so the values below it
      // are skipped rather than added to the previous key.
      current = close == std::string_view::npos ? nullptr : &AddKey(hive, Normalise(line.substr(1, close - 1)));
      continue;
    }
    if (!current) continue;
    std::size_t pos = 0;
    std::string name;
    // "@" leaves the name empty, which is how the default value is stored; Serialise turns it back
    // into "@".
    if (line[0] == '@') {
      pos = 1;
    } else if (!Unquote(line, pos, name)) {
      continue;
    }
    std::string value;
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    // Lines that do not parse are skipped without failing the load. They and the comments are not
    // kept in the hive, so the next save drops them.
    if (!Unquote(line, pos, value)) continue;
    SetValue(*current, name, value);
  }
  return hive;
}

std::string Serialise(const THive& hive, TRootKey root) {
  std::string out = root == TRootKey::kLocalMachine ? "; Kavrel registry: HKEY_LOCAL_MACHINE\n"
                                                    : "; Kavrel registry: HKEY_CURRENT_USER\n";
  for (const THiveKey& key : hive.keys) {
    out += "\n[" + key.path + "]\n";
    for (const auto& [name, value] : key.values) {
      out += name.empty() ? std::string("@") : Quote(name);
      out += "=" + Quote(value) + "\n";
    }
  }
  return out;
}

// Reads the store of a root key; a missing file is an empty store.
bool LoadHive(TRootKey root, THive& hive) {
  hive = {};
  const std::string file = RegistryFileName(root);
  if (file.empty()) return false;
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) {
    const std::int32_t error = LastFileError();
    // Any other read error must fail: treating it as an empty store would let the next write
    // replace a file that merely could not be read.
    return error == kErrorFileNotFound || error == kErrorPathNotFound;
  }
  hive = Parse(bytes);
  return true;
}

bool SaveHive(TRootKey root, const THive& hive) {
  const std::string folder = RegistryFolder();
  if (folder.empty()) return false;
  if (!FolderExists(folder)) {
    // The parents as the user's own folders, the registry folder closed to others.
    std::string partial;
    // Makes each prefix that ends before a slash, outermost first: for "/x/kavrel/" first "/x",
    // then "/x/kavrel" with mode 0700. The second FolderExists accepts a folder that another
    // process made in the meantime.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
      partial = folder.substr(0, slash);
      if (!FolderExists(partial) && ::mkdir(partial.c_str(), slash + 1 == folder.size() ? 0700 : 0755) != 0 &&
          !FolderExists(partial)) {
        return false;
      }
    }
  }
  return WriteWholeFile(RegistryFileName(root), Serialise(hive, root));
}

// Whether the store of a root key may be written.
bool HiveWritable(TRootKey root) {
  const std::string file = RegistryFileName(root);
  if (file.empty()) return false;
  if (::access(file.c_str(), F_OK) == 0) return ::access(file.c_str(), W_OK) == 0;
  // A new file: the nearest existing folder must let us make it.
  std::string folder = RegistryFolder();
  // Climbs one folder per round: "/x/kavrel/" is tested as "/x/kavrel" and, if that is missing,
  // cut to "/x/" and tested as "/x".
  while (folder.size() > 1) {
    folder.pop_back();
    if (::access(folder.c_str(), F_OK) == 0) return ::access(folder.c_str(), W_OK) == 0;
    folder.erase(folder.rfind('/') + 1);
  }
  return false;
}

std::string ConfigBase() {
  // A relative or empty XDG_CONFIG_HOME is ignored and HOME is tried instead, so the store never
  // depends on the current folder.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.config";
  return {};
}

}  // namespace

std::string RegistryFolder() {
  std::string base = ConfigBase();
  if (base.empty()) return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/kavrel/";
}

std::string RegistryFileName(TRootKey root) {
  const std::string folder = RegistryFolder();
  if (folder.empty()) return {};
  return folder + (root == TRootKey::kLocalMachine ? "HKEY_LOCAL_MACHINE.reg" : "HKEY_CURRENT_USER.reg");
}

void TRegistry::SetRootKey(TRootKey root) {
  // The open path belongs to the old root key and must not be applied to the new one.
  CloseKey();
  root_ = root;
}

std::string TRegistry::Absolute(std::string_view key) const {
  const bool relative = key.empty() || key[0] != '\\';
  // Normalise removes the surplus separator, so an empty key gives the open key again. With no key
  // open, a relative key starts at the root key.
  if (relative && open_) return Normalise(currentKey_ + "\\" + std::string(key));
  return Normalise(key);
}

bool TRegistry::Open(std::string_view key, bool create, TAccess access) {
  const bool relative = key.empty() || key[0] != '\\';
  const std::string_view given = relative ? key : key.substr(1);
  const std::string path = Absolute(key);
  // The members change only after every check has passed, so a failed Open leaves the previously
  // opened key open.
  THive hive;
  if (!LoadHive(root_, hive)) return false;
  if (create) {
    if (!HiveWritable(root_)) return false;
    // A key that exists merely as a parent of a listed one is not added here; WriteString lists it
    // when it gets its first value.
    if (!HiveHasKey(hive, path)) {
      AddKey(hive, path);
      if (!SaveHive(root_, hive)) return false;
    }
  } else {
    if (!HiveHasKey(hive, path)) return false;
    if (access == TAccess::kFull && !HiveWritable(root_)) return false;
  }
  // Keeps the caller's spelling for CurrentPath, whereas currentKey_ gets the normalised path used
  // for lookups.
  currentPath_ = (relative && open_) ? currentPath_ + "\\" + std::string(given) : std::string(given);
  currentKey_ = path;
  open_ = true;
  writable_ = access == TAccess::kFull;
  return true;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  // The leading "\" is removed before the test for emptiness, so "\" alone never creates a key
  // either.
  const std::string_view given = (!key.empty() && key[0] == '\\') ? key.substr(1) : key;
  return Open(key, canCreate && !given.empty(), TAccess::kFull);
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) { return Open(key, false, TAccess::kRead); }

void TRegistry::CloseKey() {
  open_ = false;
  writable_ = false;
  currentKey_.clear();
  currentPath_.clear();
}

bool TRegistry::KeyExists(std::string_view key) const {
  THive hive;
  return LoadHive(root_, hive) && HiveHasKey(hive, Absolute(key));
}

bool TRegistry::ValueExists(std::string_view name) const {
  std::string value;
  return ReadString(name, value);
}

bool TRegistry::ReadString(std::string_view name, std::string& value) const {
  value.clear();
  if (!open_) return false;
  THive hive;
  if (!LoadHive(root_, hive)) return false;
  const THiveKey* key = FindKey(hive, currentKey_);
  // The open key may be an unlisted parent, or another process may have removed it since; both
  // read as a missing value.
  if (!key) return false;
  for (const auto& [n, v] : key->values) {
    if (SameText(n, name)) {
      value = v;
      return true;
    }
  }
  return false;
}

bool TRegistry::WriteString(std::string_view name, std::string_view value) {
  if (!open_ || !writable_) return false;
  THive hive;
  if (!LoadHive(root_, hive)) return false;
  // AddKey lists the open key if the freshly loaded store has no entry for it.
  SetValue(AddKey(hive, currentKey_), name, value);
  return SaveHive(root_, hive);
}

bool TRegistry::DeleteValue(std::string_view name) {
  if (!open_ || !writable_) return false;
  THive hive;
  if (!LoadHive(root_, hive)) return false;
  THiveKey* key = FindKey(hive, currentKey_);
  if (!key) return false;
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (SameText(it->first, name)) {
      // Erasing invalidates the iterator, so the loop ends here. One match is enough as names are
      // unique, and a key left without values stays listed.
      key->values.erase(it);
      return SaveHive(root_, hive);
    }
  }
  return false;
}

}  // namespace kv::platform
