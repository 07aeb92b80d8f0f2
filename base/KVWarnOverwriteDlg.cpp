/*
 * Builds the modal question whether an existing file may be overwritten: icon, path in bold and
 * four buttons, each tied to its own modal result. The path label starts empty, so SetPath has to
 * be called before the form is shown.
 */
#include "base/KVWarnOverwriteDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 384;
constexpr int kClientHeight = 173;
constexpr int kIconSize = 32;

// The texts are functions, not constants, so that LangText is asked each time a dialog is built.
QString TextCaption() { return LangText("Achtung", "Warning"); }
QString TextTheFile() { return LangText("Die Datei", "The file"); }
QString TextExists() { return LangText("existiert bereits !", "already exists!"); }
QString TextOverwrite() {
    return LangText("Wollen Sie die Datei überschreiben ?", "Do you want to overwrite the file?");
}
QString TextYes() { return LangText("&Ja", "&Yes"); }
QString TextAll() { return LangText("&Alle", "&All"); }
QString TextNo() { return LangText("&Nein", "&No"); }
QString TextCancel() { return LangText("Abbruch", "Cancel"); }

QLabel *centred(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // Plain text keeps a path containing characters such as "<" or "&" from being taken for
    // markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}
} // namespace

TKVWarnOverwriteDlgForm::TKVWarnOverwriteDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVWarnOverwriteDlgForm"));
    setWindowTitle(TextCaption());
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(IconLabel(QStyle::SP_MessageBoxWarning, kIconSize, this), 0, Qt::AlignHCenter);
    outer->addWidget(centred(TextTheFile(), this));
    LabelPath = centred(QString(), this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    QFont bold = LabelPath->font();
    bold.setBold(true);
    LabelPath->setFont(bold);
    // Lets a long path take several lines; the size set at the end is a minimum, so the form can
    // grow with it.
    LabelPath->setWordWrap(true);
    outer->addWidget(LabelPath);
    outer->addWidget(centred(TextExists(), this));
    outer->addSpacing(4);
    outer->addWidget(centred(TextOverwrite(), this));
    outer->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // The results passed here are what ShowModal hands back to the caller, so changing one changes
    // the meaning of the answer there.
    BtnYes = AddResultButton(TextYes(), mrYes, QStringLiteral("BtnYes"));
    BtnYes->setDefault(true);
    BtnAll = AddResultButton(TextAll(), mrAll, QStringLiteral("BtnAll"));
    BtnNo = AddResultButton(TextNo(), mrNo, QStringLiteral("BtnNo"));
    BtnCancel = AddResultButton(TextCancel(), mrCancel, QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnYes, BtnAll, BtnNo, BtnCancel})
        row->addWidget(b);
    row->addStretch();
    outer->addLayout(row);
    setMinimumSize(kClientWidth, kClientHeight);
}

void TKVWarnOverwriteDlgForm::SetPath(const QString &path) { LabelPath->setText(path); }

// The base class handles the event first; the focus is set afterwards so that it ends on Yes at
// each showing.
void TKVWarnOverwriteDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    BtnYes->setFocus();
}
