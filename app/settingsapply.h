#pragma once

// The settings store and the windows: the stored settings taken into the settings the
// windows share and shown in the settings dialog (and, at start-up, the current list file
// taken from the stored default list), and the one way a window saves settings.

#include <string>

namespace tarnwick {

struct AppContext;
class SettingsDialog;

// Whether applying the store also points the current list file at the stored default list.
// Only start-up does: a dialog left without OK must not redirect the save at exit away from
// the list that was loaded.
enum class CurrentListFile { SetFromStore, Keep };

// Reads the store into ctx.liveSettings and shows them in ctx.settingsDialog, if there is one.
void ApplySettingsToDialog(AppContext &ctx,
                           CurrentListFile listFile = CurrentListFile::SetFromStore);
// The same, shown in the given dialog.
void ApplySettingsToDialog(AppContext &ctx, SettingsDialog &form,
                           CurrentListFile listFile = CurrentListFile::SetFromStore);

// Stores one setting and saves the file; each failure the save reports (the write failed,
// no file afterwards) becomes the "Can not save settings to: " warning.
void writeSetting(AppContext &ctx, const std::string &key, const std::string &value);
// Stores every setting of ctx.liveSettings and saves the file once, warning as writeSetting.
void storeLiveSettings(AppContext &ctx);

} // namespace tarnwick
