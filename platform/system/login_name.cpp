/*
 * Looks up the real user in the password database through the reentrant call, whose strings lie in
 * a local buffer; the name is copied out on return.
 */
#include "platform/system/login_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kv::platform {

std::string LoginName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr) {
    return {};
  }
  return found->pw_name;
}

}  // namespace kv::platform
