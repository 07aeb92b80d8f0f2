/*
 * Builds a window of labels and two text boxes and leaves filling them to outside code through the
 * public members. The constructor creates the widgets as children of the window, which therefore
 * deletes them, and lays them out in a two-column grid. Translate sets only the two captions, so
 * it can be called again after a language change without touching the shown data.
 */
#include "programs/handheld/Admin.h"

#include "base/KVLocalization.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace Android {

namespace {
constexpr int kAdminWidth = 640;
constexpr int kAdminHeight = 480;
} // namespace

// Qt::Window makes this a window of its own even when it has a parent, which still owns it.
TAdminForm::TAdminForm(QWidget *aParent) : QWidget(aParent, Qt::Window) {
    setObjectName(QStringLiteral("AdminForm"));
    setWindowTitle(QStringLiteral("LimnoroNG.Android - Admin"));
    auto *grid = new QGridLayout(this);
    LabelAndroidName = new QLabel(this);
    LabelAndroidName->setObjectName(QStringLiteral("LabelAndroidName"));
    QFont bold = LabelAndroidName->font();
    bold.setBold(true);
    LabelAndroidName->setFont(bold);
    CapSource = new QLabel(this);
    CapTarget = new QLabel(this);
    LabelAndroidPath = new QLabel(this);
    LabelAndroidPath->setObjectName(QStringLiteral("LabelAndroidPath"));
    LabelImportPath = new QLabel(this);
    LabelImportPath->setObjectName(QStringLiteral("LabelImportPath"));
    // Lets the user select and copy the shown name and paths with the mouse.
    for (QLabel *l : {LabelAndroidName, LabelAndroidPath, LabelImportPath})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    MemoFiles = new QPlainTextEdit(this);
    MemoFiles->setObjectName(QStringLiteral("MemoFiles"));
    for (QPlainTextEdit *m : {Memo, MemoFiles}) {
        m->setReadOnly(true);
        m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    grid->addWidget(LabelAndroidName, 0, 0, 1, 2);
    grid->addWidget(CapSource, 1, 0);
    grid->addWidget(LabelAndroidPath, 1, 1);
    grid->addWidget(CapTarget, 2, 0);
    grid->addWidget(LabelImportPath, 2, 1);
    grid->addWidget(Memo, 3, 0, 1, 2);
    grid->addWidget(MemoFiles, 4, 0, 1, 2);
    // Spare width goes to the values, and the captions keep their natural width.
    grid->setColumnStretch(1, 1);
    resize(kAdminWidth, kAdminHeight);
    // Comes last because it uses both caption labels.
    Translate();
}

void TAdminForm::Translate() {
    CapSource->setText(LangText(QStringLiteral("Quelle:"), QStringLiteral("Source:")));
    CapTarget->setText(LangText(QStringLiteral("Ziel:"), QStringLiteral("Target:")));
}

} // namespace Android
