#pragma once
// The program-service rows of the built-in tables: the macro dialog box (C150 to C176), running
// outside programs and a shell (B55, B56), the names waiting for the run-macro command (B70 to
// B72), keys (B73, B128), the context icon bar (B125, B126, B129, B130, B163), file attributes
// (B133, B134), flushing the drawing (B127), the fill set and the shading steps (B154 to B157),
// screen geometry and the console words (C180 to C188) and the program version (C186).
namespace kv {

void RegisterServiceRows();

}  // namespace kv
