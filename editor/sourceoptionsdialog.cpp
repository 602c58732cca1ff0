/*
 * Lets the user edit the filters of one folder source in a modal dialog, with attribute text going
 * in and coming out. The constructor builds the widgets once; editAttributes then refills them
 * from the given text and blocks until the dialog closes. On OK, Button1Click reads the widgets
 * into a TaskOptions, merges that with the text held in m_attributes and stores the result there,
 * where editAttributes picks it up. On Cancel the caller gets nothing.
 */
#include "sourceoptionsdialog.h"

#include "taskeditormodel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 600;
constexpr int kClientHeight = 330;

// Qt reads the std::string as UTF-8, and s below writes UTF-8, so text outside ASCII survives the
// trip through a field.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string s(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

} // namespace

// Builds a framed group that takes all spare height, with a centred button bar beneath it. The
// group's title stays empty until editAttributes puts the path there.
SourceOptionsDialog::SourceOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("TForm4");
    setWindowTitle("Source Folder Options ");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    auto *layout = new QVBoxLayout(this);
    m_filterGroup = new QGroupBox(this);
    m_filterGroup->setObjectName("GroupBox1");
    layout->addWidget(m_filterGroup, 1);
    auto *grid = new QGridLayout(m_filterGroup);

    auto edit = [this](const char *objectName, const char *hint) {
        auto *field = new QLineEdit(m_filterGroup);
        field->setObjectName(objectName);
        field->setToolTip(hint);
        return field;
    };
    auto box = [this](const char *objectName, const char *caption, const char *hint = "") {
        auto *check = new QCheckBox(caption, m_filterGroup);
        check->setObjectName(objectName);
        check->setToolTip(hint);
        return check;
    };
    // One filter row: label, "include:" field over its box, "exclude:" field over its box.
    int row = 0;
    // A call uses two grid rows and moves row past both, so the order of the calls is the order on
    // screen: the three filters start at rows 0, 2 and 4, and the attribute boxes land on row 6.
    // The fields are created before the call, which also settles their tab order.
    auto filterRow = [&](const char *label, QLineEdit *include, QWidget *belowInclude,
                         QLineEdit *exclude, QWidget *belowExclude) {
        grid->addWidget(new QLabel(label, m_filterGroup), row, 0);
        grid->addWidget(new QLabel("include:", m_filterGroup), row, 1);
        grid->addWidget(include, row, 2);
        grid->addWidget(new QLabel("exclude:", m_filterGroup), row, 3);
        grid->addWidget(exclude, row, 4);
        ++row;
        if (belowInclude) // may reach under "exclude:", which has nothing below it
            grid->addWidget(belowInclude, row, 2, 1, 2);
        // The file type filter passes nullptr here; row still advances, so the next filter keeps
        // its place.
        if (belowExclude)
            grid->addWidget(belowExclude, row, 4);
        ++row;
    };

    const char *nameHint = "Use ';' to seperate each filename";
    const char *typeHint = "Use ';' to seperate each file extension part";
    const char *folderHint = "Use ';' to seperate each name";
    m_nameIncludeEdit = edit("Edit5", nameHint);
    m_nameIncludeWholeBox = box("CheckBox2", "&whole name only");
    m_nameExcludeEdit = edit("Edit7", nameHint);
    m_nameExcludeWholeBox = box("CheckBox6", "whole &name only");
    filterRow("File name  filter:", m_nameIncludeEdit, m_nameIncludeWholeBox, m_nameExcludeEdit,
              m_nameExcludeWholeBox);

    m_typeIncludeEdit = edit("Edit1", typeHint);
    m_typeExcludeEdit = edit("Edit2", typeHint);
    filterRow("File type  filter:", m_typeIncludeEdit,
              new QLabel("(such as: mp3;wma;doc;txt)", m_filterGroup), m_typeExcludeEdit, nullptr);

    m_folderIncludeEdit = edit("Edit4", folderHint);
    m_folderIncludeWholeBox = box("CheckBox5", "whole n&ame only");
    m_folderExcludeEdit = edit("Edit6", folderHint);
    m_folderExcludeWholeBox = box("CheckBox7", "whole na&me only");
    filterRow("Subfolder name filter:", m_folderIncludeEdit, m_folderIncludeWholeBox,
              m_folderExcludeEdit, m_folderExcludeWholeBox);

    m_excludeSystemBox = box("CheckBox1", "&System", "Exclude system file or folder");
    m_excludeHiddenBox = box("CheckBox3", "&Hidden", "Exclude hidden file or folder");
    m_excludeReadOnlyBox = box("CheckBox4", "&Readonly", "Exclude readonly file or folder");
    auto *attributes = new QHBoxLayout;
    attributes->addWidget(m_excludeSystemBox);
    attributes->addWidget(m_excludeHiddenBox);
    attributes->addWidget(m_excludeReadOnlyBox);
    attributes->addStretch(1);
    grid->addWidget(new QLabel("Exclude file or folder:", m_filterGroup), row, 0);
    // The boxes span columns 1 to 4, beside the label in column 0, so their widths do not disturb
    // the columns of the fields above.
    grid->addLayout(attributes, row, 1, 1, 4);
    // Columns 2 and 4 hold the fields and share the spare width equally; the label columns keep
    // their natural width.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    m_okButton = new QPushButton("&OK", this);
    m_okButton->setObjectName("Button1");
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton("&Cancel", this);
    m_cancelButton->setObjectName("Button2");
    // In a QDialog a focused auto-default button takes the Enter key. With this off, Enter still
    // means OK while Cancel has the focus.
    m_cancelButton->setAutoDefault(false);
    bar->addWidget(m_okButton);
    bar->addWidget(m_cancelButton);
    bar->addStretch(1);
    layout->addLayout(bar);

    // OK needs its own slot to gather the fields before closing, while Cancel goes straight to
    // reject and leaves m_attributes as it was.
    connect(m_okButton, &QPushButton::clicked, this, &SourceOptionsDialog::Button1Click);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Works in three steps whose order matters: remember the old text as the base for the merge, fill
// the widgets, then run the dialog. Closing it from the title bar counts as a rejection too, so
// that also returns nullopt.
std::optional<std::string> SourceOptionsDialog::editAttributes(const std::string &path,
                                                               const std::string &attributes)
{
    m_filterGroup->setTitle(q(path));
    m_attributes = attributes;
    fillFromAttributes(attributes);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Button1Click has replaced the text by now, since it is the slot that accepts the dialog.
    return m_attributes;
}

// Sets the texts and boxes without exception, including those that are empty or off in the parsed
// options, because the same widgets still hold the values of the previous opening.
void SourceOptionsDialog::fillFromAttributes(const std::string &attributes)
{
    const TaskOptions options = sourceOptionsFromAttributes(attributes);
    m_nameIncludeEdit->setText(q(options.nameInclude.list));
    m_nameIncludeWholeBox->setChecked(options.nameInclude.wholeNameOnly);
    m_nameExcludeEdit->setText(q(options.nameExclude.list));
    m_nameExcludeWholeBox->setChecked(options.nameExclude.wholeNameOnly);
    m_typeIncludeEdit->setText(q(options.typeInclude));
    m_typeExcludeEdit->setText(q(options.typeExclude));
    m_folderIncludeEdit->setText(q(options.folderInclude.list));
    m_folderIncludeWholeBox->setChecked(options.folderInclude.wholeNameOnly);
    m_folderExcludeEdit->setText(q(options.folderExclude.list));
    m_folderExcludeWholeBox->setChecked(options.folderExclude.wholeNameOnly);
    m_excludeSystemBox->setChecked(options.excludeSystem);
    m_excludeHiddenBox->setChecked(options.excludeHidden);
    m_excludeReadOnlyBox->setChecked(options.excludeReadOnly);
}

void SourceOptionsDialog::Button1Click()
{
    TaskOptions fields;
    // The braces follow the member order of a filter: its list first, then whether whole names are
    // required.
    fields.nameInclude = {s(m_nameIncludeEdit), m_nameIncludeWholeBox->isChecked()};
    fields.nameExclude = {s(m_nameExcludeEdit), m_nameExcludeWholeBox->isChecked()};
    fields.typeInclude = s(m_typeIncludeEdit);
    fields.typeExclude = s(m_typeExcludeEdit);
    fields.folderInclude = {s(m_folderIncludeEdit), m_folderIncludeWholeBox->isChecked()};
    fields.folderExclude = {s(m_folderExcludeEdit), m_folderExcludeWholeBox->isChecked()};
    fields.excludeSystem = m_excludeSystemBox->isChecked();
    fields.excludeHidden = m_excludeHiddenBox->isChecked();
    fields.excludeReadOnly = m_excludeReadOnlyBox->isChecked();

    // The old attribute text goes in along with the new fields, and the result takes its place.
    // fields is read again below, so it must stay a modifiable local rather than a temporary.
    m_attributes = buildSourceAttributes(m_attributes, fields);
    // The fields keep their cleaned texts.
    m_nameIncludeEdit->setText(q(fields.nameInclude.list));
    m_nameExcludeEdit->setText(q(fields.nameExclude.list));
    m_typeIncludeEdit->setText(q(fields.typeInclude));
    m_typeExcludeEdit->setText(q(fields.typeExclude));
    m_folderIncludeEdit->setText(q(fields.folderInclude.list));
    m_folderExcludeEdit->setText(q(fields.folderExclude.list));
    // Comes last because it ends exec in editAttributes, which then returns m_attributes.
    accept();
}

} // namespace tarnwick
