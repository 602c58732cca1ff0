#pragma once

// Copies the settings store into the settings dialog's controls and, at start-up, sets the
// current list file from the stored default list.

namespace tarnwick {

struct AppContext;
class TForm5;

// Whether applying the store also points the current list file at the stored default list.
// Only start-up does: a dialog left without OK must not redirect the save at exit away from
// the list that was loaded.
enum class CurrentListFile { SetFromStore, Keep };

// Applies the store to ctx.form5 (only the current list file when there is no dialog yet).
void ApplySettingsToDialog(AppContext &ctx,
                           CurrentListFile listFile = CurrentListFile::SetFromStore);
// Applies the store to the given dialog.
void ApplySettingsToDialog(AppContext &ctx, TForm5 &form,
                           CurrentListFile listFile = CurrentListFile::SetFromStore);

} // namespace tarnwick
