/*
 * Moves settings between the store, the live settings shared by the windows and the settings
 * dialog. Reading fills the live settings, settles the default list and may set the current list
 * file before the dialog shows the result; writing goes to the store and turns reported failures
 * into warnings. Without a store, reading keeps the live values and writing does nothing.
 */
#include "settingsapply.h"

#include "appcontext.h"
#include "appsettings.h"
#include "dialogs.h"
#include "platform.h"
#include "settingsdialog.h"

namespace tarnwick {

namespace {

void apply(AppContext &ctx, SettingsDialog *form, CurrentListFile listFile)
{
    AppSettings &settings = ctx.liveSettings;
    if (ctx.settings)
        readAppSettings(*ctx.settings, settings);

    // Without a stored default list, the list in the data folder is the current list file,
    // and the field shows it only when that file is there.
    std::string currentList = settings.defaultList;
    // If the file is missing, defaultList stays empty while currentList still holds the path, so
    // currentListFile can name a list that does not exist yet.
    if (currentList.empty()) {
        currentList = ctx.dataFolder + kDefaultListFileName;
        if (ctx.platform.fileExists(currentList))
            settings.defaultList = currentList;
    }
    if (listFile == CurrentListFile::SetFromStore)
        ctx.currentListFile = currentList;
    if (form)
        form->showSettings(settings);
}

void warnIfNotSaved(AppContext &ctx, const SettingsWriteResult &result)
{
    const QString text = "Can not save settings to: " + QString::fromStdString(ctx.dataFolder);
    if (result.writeFailed)
        ctx.dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    if (result.missingAfter)
        ctx.dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
}

} // namespace

void ApplySettingsToDialog(AppContext &ctx, CurrentListFile listFile)
{
    apply(ctx, ctx.settingsDialog, listFile);
}

void ApplySettingsToDialog(AppContext &ctx, SettingsDialog &form, CurrentListFile listFile)
{
    apply(ctx, &form, listFile);
}

void writeSetting(AppContext &ctx, const std::string &key, const std::string &value)
{
    if (ctx.settings)
        warnIfNotSaved(ctx, ctx.settings->WriteSetting(key, value));
}

void storeLiveSettings(AppContext &ctx)
{
    if (ctx.settings)
        warnIfNotSaved(ctx, writeAppSettings(*ctx.settings, ctx.liveSettings));
}

} // namespace tarnwick
