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
    const SettingsStore *store = ctx.settings.get();
    const AppSettings stored = store ? readAppSettings(*store) : AppSettings{};

    // Without a stored default list, the list in the data folder is the current list file,
    // and the field shows it only when that file is there.
    std::string currentList = ctx.dataFolder + "Tasks.tsk";
    QString field;
    if (stored.defaultList) {
        currentList = *stored.defaultList;
        field = QString::fromStdString(currentList);
    } else if (ctx.platform.fileExists(currentList)) {
        field = QString::fromStdString(currentList);
    }
    if (listFile == CurrentListFile::SetFromStore)
        ctx.currentListFile = currentList;
    if (form)
        form->showStoredSettings(stored, field);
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
    if (!ctx.settings)
        return;
    const SettingsWriteResult result = ctx.settings->WriteSetting(key, value);
    const QString text = "Can not save settings to: " + QString::fromStdString(ctx.dataFolder);
    if (result.writeFailed)
        ctx.dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    if (result.missingAfter)
        ctx.dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
}

} // namespace tarnwick
