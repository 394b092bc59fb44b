#pragma once
// What a screen reader learns of the window's own controls that Qt has no interface for:
// the splash is a button whose press opens the wizard, the gauge a progress bar with its
// value. Installed once, before the form exists.

void InstallAccessibility();
