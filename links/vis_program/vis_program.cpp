/*
 * Keeps one process-wide pointer to the client, null until one is installed and never deleted
 * here.
 */
#include "links/vis_program/vis_program.h"

#include <utility>

namespace kv {
namespace {

TVisProgram*& Installed() {
  static TVisProgram* program = nullptr;
  return program;
}

}  // namespace

TVisProgram* InstallVisProgram(TVisProgram* program) { return std::exchange(Installed(), program); }
TVisProgram* VisProgram() { return Installed(); }

}  // namespace kv
