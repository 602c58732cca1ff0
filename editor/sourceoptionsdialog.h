#pragma once

// The source folder options dialog: the name, type and sub-folder filters of one folder
// source of the task editor, and whether system, hidden and read-only items are left out.
// Modal and fixed-size; created once and refilled from the row's attribute text at every
// opening.

#include "taskentry.h"

#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class SourceOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SourceOptionsDialog(QWidget *parent = nullptr);

    // Shows the options of the source at path, filled from attributes, modally. OK gives the
    // new attribute text (fields cleaned, tokens in their fixed order); Cancel gives nothing.
    std::optional<std::string> editAttributes(const std::string &path,
                                              const std::string &attributes);

private:
    // Sets every field and box from attributes, so nothing of an earlier opening shows.
    void fillFromAttributes(const std::string &attributes);
    void Button1Click(); // OK

    std::string m_attributes; // the row's text while open; the new one after OK

    QGroupBox *m_filterGroup = nullptr;           // GroupBox1: its caption is the path
    QLineEdit *m_nameIncludeEdit = nullptr;       // Edit5
    QCheckBox *m_nameIncludeWholeBox = nullptr;   // CheckBox2
    QLineEdit *m_nameExcludeEdit = nullptr;       // Edit7
    QCheckBox *m_nameExcludeWholeBox = nullptr;   // CheckBox6
    QLineEdit *m_typeIncludeEdit = nullptr;       // Edit1
    QLineEdit *m_typeExcludeEdit = nullptr;       // Edit2
    QLineEdit *m_folderIncludeEdit = nullptr;     // Edit4
    QCheckBox *m_folderIncludeWholeBox = nullptr; // CheckBox5
    QLineEdit *m_folderExcludeEdit = nullptr;     // Edit6
    QCheckBox *m_folderExcludeWholeBox = nullptr; // CheckBox7
    QCheckBox *m_excludeSystemBox = nullptr;      // CheckBox1
    QCheckBox *m_excludeHiddenBox = nullptr;      // CheckBox3
    QCheckBox *m_excludeReadOnlyBox = nullptr;    // CheckBox4
    QPushButton *m_okButton = nullptr;            // Button1
    QPushButton *m_cancelButton = nullptr;        // Button2
};

} // namespace tarnwick
