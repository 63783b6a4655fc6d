#pragma once
// The name the user logged in with, for what the system calls its user name when the
// configuration names none.
#include <string>

namespace kv::platform {

// The login name of the process's real user (the password database's entry); empty when the user
// has none there.
std::string LoginName();

}  // namespace kv::platform
