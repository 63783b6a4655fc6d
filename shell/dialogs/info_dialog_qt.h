#pragma once
// The information dialog TDlgKavrelInfo: the logo at the left, the product, the maker and the
// version at the right. Reduced to its logo and without a frame it is also the splash window that
// stands while the program starts. What it shows comes from TInfoDialogState.
#include <memory>

#include "shell/dialogs/info_dialog_state.h"

class QDialog;
class QWidget;

namespace kv {

// The dialog built from state, not yet shown; the caller owns it. Its widgets carry the form's
// names: "PLogo" (the logo panel) with "ImgLogo", "LVersNo", "BtnOk" and the idle "Timer1".
std::unique_ptr<QDialog> NewInfoDialog(const TInfoDialogState& state, QWidget* owner = nullptr);

// Help > Info: the dialog of this program's version, modal and centred on the screen, freed when
// it closes. The minutes it stays open are a pause: both editing start stamps move forward by
// them, also when it throws.
void ShowInfoDialog(QWidget* owner, TEditingStamps stamps, const TMinuteClock& clock = SystemMinuteClock());

// The splash: the logo alone in a frameless window without owner, centred on the screen, on the
// screen before this returns, so that it stands while the start runs without an event loop. A
// second call keeps the one window; without a QApplication nothing is shown.
void ShowSplash();
// Frees the splash; without one it does nothing. The main window calls it once its start is done,
// and it must run before the QApplication ends.
void ReleaseSplash();

}  // namespace kv
