/*
 * Runs two modal dialogs: one edits a single page name, the other lists the pages with a check box
 * each and opens the first to rename one. The caller fills TabCaption or Fields before showing a
 * dialog; FormShow copies them into the widgets, and done copies them back only when the result is
 * mrOk. A rename therefore stays in the list until the page list itself is confirmed, and
 * cancelling that drops it.
 */
#include "programs/multilogger/TabMainDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "views/KVDialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace MultiV2 {

namespace {

// The last three German texts repeat the captions set in the constructors, ampersand included;
// change both places together.
const TKVTextPairs kPairs{
    {"Seitenverwaltung", "Page manager"},   {"Name der Anzeigeseite", "Display page name"},
    {"&Seitenname", "&Page name"},          {"&Name der Seite", "&Name of the page"},
    {"&Angezeigte Seiten", "Pages &shown"},
};

} // namespace

TTabCaptionDlgForm::TTabCaptionDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("TabCaptionDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Name der Seite"), this);
    EditTabCaption = new QLineEdit(this);
    EditTabCaption->setObjectName(QStringLiteral("EditTabCaption"));
    // QLineEdit also applies this limit to setText, so a longer TabCaption is cut when the dialog
    // opens and comes back shortened on OK.
    EditTabCaption->setMaxLength(kMaxPageNameLen);
    // Room for the longest name in wide letters.
    EditTabCaption->setMinimumWidth(EditTabCaption->fontMetrics().horizontalAdvance(QString(kMaxPageNameLen, u'W')));
    label->setBuddy(EditTabCaption);
    outer->addWidget(label);
    outer->addWidget(EditTabCaption);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

void TTabCaptionDlgForm::FormShow() {
    TranslateForm(this);
    setWindowTitle(LangText(QStringLiteral("Name der Anzeigeseite"), QStringLiteral("Display page name")));
    EditTabCaption->setText(TabCaption);
    // With the whole name selected, the first key typed replaces it.
    EditTabCaption->selectAll();
    EditTabCaption->setFocus();
}

void TTabCaptionDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window; refilling the field then would discard what the user has typed.
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

void TTabCaptionDlgForm::done(int r) {
    // Stored before the base class closes the dialog, so the name is ready when ShowModal returns.
    if (r == mrOk)
        TabCaption = EditTabCaption->text();
    TKVDialogForm::done(r);
}

TTabMainDlgForm::TTabMainDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("TabMainDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Angezeigte Seiten"), this);
    CheckListBoxTabs = new QListWidget(this);
    CheckListBoxTabs->setObjectName(QStringLiteral("CheckListBoxTabs"));
    label->setBuddy(CheckListBoxTabs);
    outer->addWidget(label);
    auto *row = new QHBoxLayout;
    row->addWidget(CheckListBoxTabs, 1);
    auto *side = new QVBoxLayout;
    BtnTabCaption = new QPushButton(QStringLiteral("&Seitenname"), this);
    BtnTabCaption->setObjectName(QStringLiteral("BtnTabCaption"));
    // Keeps Enter from opening the rename dialog instead of confirming this one.
    BtnTabCaption->setAutoDefault(false);
    side->addWidget(BtnTabCaption);
    side->addStretch();
    row->addLayout(side);
    outer->addLayout(row);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    connect(BtnTabCaption, &QPushButton::clicked, this, [this] { EditTabCaption(); });
}

void TTabMainDlgForm::FormShow() {
    TranslateForm(this);
    setWindowTitle(LangText(QStringLiteral("Seitenverwaltung"), QStringLiteral("Page manager")));
    // Without this, showing the dialog a second time would append the pages again.
    CheckListBoxTabs->clear();
    for (size_t i = 0; i < Fields.Texts.size(); ++i) {
        // Passing the list as parent appends the item and makes the list its owner, so row i
        // stands for index i of Fields.
        auto *item = new QListWidgetItem(Fields.Texts[i], CheckListBoxTabs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needs Fields.Shown to have at least as many entries as Fields.Texts.
        item->setCheckState(Fields.Shown[i] ? Qt::Checked : Qt::Unchecked);
    }
    CheckListBoxTabs->setCurrentRow(0);
}

void TTabMainDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

void TTabMainDlgForm::EditTabCaption() {
    QListWidgetItem *item = CheckListBoxTabs->currentItem();
    // Nothing is current when the list is empty.
    if (!item)
        return;
    TTabCaptionDlgForm dlg(this);
    dlg.TabCaption = item->text();
    if (dlg.ShowModal() == mrOk)
        item->setText(dlg.TabCaption);
}

void TTabMainDlgForm::done(int r) {
    // Writes back by row number, which relies on the rows keeping the order FormShow gave them.
    if (r == mrOk)
        for (int i = 0; i < CheckListBoxTabs->count() && i < int(Fields.Texts.size()); ++i) {
            const QListWidgetItem *item = CheckListBoxTabs->item(i);
            Fields.Texts[size_t(i)] = item->text();
            Fields.Shown[size_t(i)] = item->checkState() == Qt::Checked;
        }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
