// The advanced column of the settings panel: ports, the redundancy codec, the language and the
// recording folder. It changes the settings in memory; the quit writes them to the database.
#pragma once

namespace app {

class CMainDlgWnd;

// The form from g_settings.
void FillAdvancedSettings();
// g_settings from the form; the codec switch takes effect at once, the ports at the next start.
void ApplyAdvancedSettings();
// The folder chooser; the choice goes into the form only, until Apply.
void ChooseRecordingFolder(CMainDlgWnd& window);
// Shows the recording folder in use (not the one in the form) in the desktop's file browser.
void OpenRecordingFolder();

}  // namespace app
