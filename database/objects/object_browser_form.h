#pragma once
// The object browser: a modal dialog that shows the drawing's layers, symbol definitions,
// entities and attributes as a tree and the selected record's properties as a grid. It reads the
// drawing and changes nothing. Its window lives in kavrel_ui; what it shows is
// TObjectBrowserModel (object_browser.h).
#include <memory>

class QDialog;
class QWidget;

namespace kv {

// Creates the dialog, shows it modally and frees it.
void ShowObjectBrowser();

// The dialog with its tree built, not yet shown (for the tests and for a caller that shows it
// itself). The caller owns it.
std::unique_ptr<QDialog> NewObjectBrowser(QWidget* parent = nullptr);

}  // namespace kv
