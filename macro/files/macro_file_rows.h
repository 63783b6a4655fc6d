#pragma once
// The macro's own files: the instructions on a file variable (open, create, close, read and write
// values, lines and records) and the built-ins on folders, files and the folder listing.
//
// Every file instruction answers with the channel's status, which the macro tests; only a message
// line longer than its destination stops the macro (VM error 1455). A status above 2048 is the
// file layer's exception, which abandons the macro as it abandons any mode.
#include <cstdint>

namespace kv {

// Opcodes 150-163, 176 and 177 on the machine's registers, as a built-in works: the arguments
// popped, the result pushed, a failure reported with VmError.
void VmFileInstruction(std::uint8_t op);

// Rows A25-A27, A46, A47, A103-A108 and B66.
void RegisterMacroFileRows();

}  // namespace kv
