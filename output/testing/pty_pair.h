#pragma once
// A pseudo-terminal pair standing in for a plotter's cable: the program opens the slave as its
// serial port, the test plays the plotter on the master.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace kv::testing {

struct TPtyPair {
  TPtyPair() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) slaveName = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~TPtyPair() {
    close(master);
    close(slave);
  }
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  std::string Take() const {
    std::string bytes;
    char chunk[256];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    return bytes;
  }
  void Give(const std::string& bytes) const { (void)!write(master, bytes.data(), bytes.size()); }

  int master = -1;
  int slave = -1;
  std::string slaveName;
};

}  // namespace kv::testing
