/*
 * Builds a small modal form for a user ID and a user name and refuses to close on acceptance while
 * the ID is not valid. The constructor creates the widgets, Execute runs the modal loop, and the
 * result that ends it passes through done, which asks FormCloseQuery before the base class may
 * close. The entered values live only in the public widgets, so a caller sets and reads them
 * there.
 */
#include "programs/hub/WelcomeIDDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/hub/OptionsEnv.h"
#include "programs/hub/Utility.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ManagerNG {

namespace {
const auto L = HubText;
} // namespace

TWelcomeIDDlg::TWelcomeIDDlg(QWidget *aOwner) : TKVDialogForm(aOwner) {
    setObjectName(QStringLiteral("WelcomeIDDlg"));
    setWindowTitle(L("Benutzerdaten eingeben", "Enter user details"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    EditID = new QLineEdit(this);
    EditID->setObjectName(QStringLiteral("EditID"));
    // The limit stops a third character but cannot force a second one; a shorter entry is caught
    // by FormCloseQuery.
    EditID->setMaxLength(2);
    EditID->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 16);
    EditID->setToolTip(L("Alle Aktionen werden unter dieser ID protokolliert", "All actions are logged under this ID"));
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(EditID);
    idRow->addWidget(new QLabel(L("(max. 2 Zeichen)", "(max. 2 characters)"), this));
    idRow->addStretch();
    auto *idLabel = new QLabel(L("Benutzer-&ID", "User &ID"), this);
    idLabel->setBuddy(EditID);
    form->addRow(idLabel, idRow);
    EditUserName = new QLineEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setMinimumWidth(300);
    auto *nameLabel = new QLabel(L("Benutzer&name", "&User name"), this);
    nameLabel->setBuddy(EditUserName);
    form->addRow(nameLabel, EditUserName);

    auto *bottom = new QHBoxLayout;
    CheckBoxShowOnStart = new QCheckBox(L("Beim Programmstart &anzeigen", "&Show at program startup"), this);
    CheckBoxShowOnStart->setObjectName(QStringLiteral("CheckBoxShowOnStart"));
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    bottom->addWidget(CheckBoxShowOnStart);
    bottom->addStretch();
    bottom->addWidget(BtnOK);
    outer->addLayout(bottom);
}

bool TWelcomeIDDlg::FormCloseQuery(int aResult) {
    // Only accepting results are checked, so the dialog can still be left by cancelling with an
    // empty or half-typed ID.
    if ((aResult == mrOk || aResult == mrYes) && !IsValidUserID(EditID->text())) {
        HubMessage(L("Die Benutzer-ID muss aus zwei Zeichen bestehen !", "The user ID must consist of two characters!"),
                   mtError, {mbOK});
        return false;
    }
    return true;
}

void TWelcomeIDDlg::done(int aResult) {
    // The base done hides the dialog and ends the modal loop. Returning before it is what keeps
    // the dialog open after the error box.
    if (!FormCloseQuery(aResult))
        return;
    TKVDialogForm::done(aResult);
}

int TWelcomeIDDlg::Execute() { return RunModal(this); }

} // namespace ManagerNG
