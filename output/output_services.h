#pragma once
// The door of printing and plotting: the services it serves to lower subsystems.
namespace kv {

// Installs the printing state for the close question (the spool thread and the print preview).
// The print library itself is the platform's: the program installs the Qt one, tests and the
// harnesses keep the headless one.
void InstallOutputServices();
// Printing's start values that stage 2 sets (no raster plot, 300 dpi, raster switch A off).
void SetPlotDefaultsAtStart();
// The Qt forms of printing (the printer setup); unattended runs keep the headless view, which
// answers OK.
void InstallOutputForms();
// Registers the modes of printing and plotting.
void RegisterOutputModes();
// The print preview is showing (the close question waits for it).
void SetPrintPreviewActive(bool active);

}  // namespace kv
