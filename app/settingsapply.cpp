#include "settingsapply.h"

#include "appcontext.h"
#include "tform5.h"
#include "platform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace tarnwick {

namespace {

// "1" ticks, "0" clears, anything else leaves the box alone.
void applyFlag(QCheckBox *box, const std::string &value)
{
    if (value == "1")
        box->setChecked(true);
    else if (value == "0")
        box->setChecked(false);
}

// The stored default list is empty or missing: the list in the data folder is the current
// list file, and the field shows it only when that file is there.
void applyDefaultListFallback(AppContext &ctx, TForm5 *form, CurrentListFile listFile)
{
    const std::string defaultList = ctx.dataFolder + "Tasks.tsk";
    if (listFile == CurrentListFile::SetFromStore)
        ctx.currentListFile = defaultList;
    if (form)
        form->Edit1->setText(
            ctx.platform.fileExists(defaultList) ? QString::fromStdString(defaultList) : QString());
}

void apply(AppContext &ctx, TForm5 *form, CurrentListFile listFile)
{
    const SettingsStore *store = ctx.settings.get();
    if (!store || store->isEmpty()) {
        applyDefaultListFallback(ctx, form, listFile);
        return;
    }

    const std::string defaultList = store->ReadSetting("Defaultlist");
    if (defaultList.empty()) {
        applyDefaultListFallback(ctx, form, listFile);
    } else {
        if (listFile == CurrentListFile::SetFromStore)
            ctx.currentListFile = defaultList;
        if (form)
            form->Edit1->setText(QString::fromStdString(defaultList));
    }
    if (!form)
        return;

    applyFlag(form->CheckBox1, store->ReadSetting("log"));

    const std::string logDays = store->ReadSetting("logdays");
    if (!logDays.empty()) {
        bool isNumber = false;
        const int days = QString::fromStdString(logDays).toInt(&isNumber, 10);
        if (!isNumber)
            return; // a broken value ends the procedure; the later keys stay as they are
        form->UpDown3->setPosition(days);
    }

    const std::string logType = store->ReadSetting("logtype");
    if (logType == "0")
        form->RadioButton3->setChecked(true);
    else if (logType == "1")
        form->RadioButton1->setChecked(true);

    applyFlag(form->CheckBox4, store->ReadSetting("infopanel"));
    applyFlag(form->CheckBox2, store->ReadSetting("deletetobin"));
    applyFlag(form->CheckBox3, store->ReadSetting("savelist"));
    applyFlag(form->CheckBox5, store->ReadSetting("showresult"));
}

} // namespace

void ApplySettingsToDialog(AppContext &ctx, CurrentListFile listFile)
{
    apply(ctx, ctx.form5, listFile);
}

void ApplySettingsToDialog(AppContext &ctx, TForm5 &form, CurrentListFile listFile)
{
    apply(ctx, &form, listFile);
}

} // namespace tarnwick
