#pragma once

// Copies the settings store into the settings dialog's controls and sets the current list
// file from the stored default list.

namespace tarnwick {

struct AppContext;
class TForm5;

// Applies the store to ctx.form5 (only the current list file when there is no dialog yet).
void ApplySettingsToDialog(AppContext &ctx);
// Applies the store to the given dialog.
void ApplySettingsToDialog(AppContext &ctx, TForm5 &form);

} // namespace tarnwick
