#pragma once
// The text console's rows of tables B and C: cells, colours and schemes, texts, frames, block
// moves, the save stacks, framed text windows kept in the macro's own TCrtWindow records, the busy
// spinner and the one-line editor (TCrtEditLine), each over the console's operation of the same
// role (shell/console/crt_text.h).
//
// A macro names any column and row: a cell off the 80 x 25 screen is skipped (read as a blank of
// attribute 0), where the console itself would land it on the nearest edge; the window rows
// skip the cells off their window as well.
namespace kv {

void RegisterConsoleRows();

}  // namespace kv
