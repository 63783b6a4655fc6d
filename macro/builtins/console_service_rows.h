#pragma once
// The program-service rows of table B that work in the text console: B92 browses and edits a text
// file in the console's text file browser (shell/console/text_browser.h).
namespace kv {

void RegisterConsoleServiceRows();

}  // namespace kv
