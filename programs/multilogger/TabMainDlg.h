#pragma once
// "Seitenverwaltung": which of the eight sensor pages are shown and their
// names; "Name der Anzeigeseite": the name of one page. The main window
// fills Fields (texts and check marks), shows the dialog and reads Fields
// after OK.

#include "base/KVDialogForm.h"
#include "programs/multilogger/SensorDlgFields.h"

#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace MultiV2 {

// Name of a page as the desktop stores it.
inline constexpr int kMaxPageNameLen = 24;

class TTabCaptionDlgForm : public TKVDialogForm {
public:
    explicit TTabCaptionDlgForm(QWidget *owner = nullptr);

    // The name shown (cut to its length) and, after OK, the one typed.
    QString TabCaption;
    QLineEdit *EditTabCaption;

    void FormShow();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

class TTabMainDlgForm : public TKVDialogForm {
public:
    explicit TTabMainDlgForm(QWidget *owner = nullptr);

    TPageManagerFields Fields;
    // One entry per page, checked when the page is shown.
    QListWidget *CheckListBoxTabs;
    QPushButton *BtnTabCaption;

    // What showing does: the entries from Fields, entry 0 selected.
    void FormShow();
    // The page-name button: the selected entry's name in the page-name
    // dialog, its OK replaces the entry's text; nothing without a selection.
    void EditTabCaption();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace MultiV2
