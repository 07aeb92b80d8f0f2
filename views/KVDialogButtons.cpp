/*
 * Builds right-aligned rows of dialog buttons and returns the layout for the caller to place, with
 * the buttons handed out through reference parameters. The plain row leaves creation and results
 * to the dialog's AddResultButton, while the wizard row creates its buttons itself and connects
 * only the two that close.
 */
#include "views/KVDialogButtons.h"

#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

const TKVTextPairs kPairs{{"&Zurück", "&Back"}, {"&Weiter", "&Next"}};

} // namespace

QHBoxLayout *OkCancelRow(TKVDialogForm *aDialog, QPushButton *&aOK, QPushButton *&aCancel, const QString &aOKCaption) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    aOK = aDialog->AddResultButton(aOKCaption, mrOk, QStringLiteral("BtnOK"));
    aOK->setDefault(true);
    aCancel = aDialog->AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(aOK);
    row->addWidget(aCancel);
    return row;
}

QHBoxLayout *WizardButtonRow(TKVDialogForm *aDialog, QPushButton *&aBack, QPushButton *&aNext, QPushButton *&aOK,
                             QPushButton *&aCancel) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto button = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, aDialog);
        b->setObjectName(QString::fromLatin1(name));
        // Qt makes buttons inside a dialog automatic defaults, so Enter could otherwise trigger
        // one of them.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    aBack = button(QString::fromUtf8("&Zurück"), "BtnBack");
    aNext = button(QStringLiteral("&Weiter"), "BtnNext");
    aOK = button(QStringLiteral("OK"), "BtnOK");
    aCancel = button(QStringLiteral("Abbruch"), "BtnCancel");
    // The dialog is also the connection's context, so the lambda cannot run after the dialog is
    // destroyed.
    QObject::connect(aOK, &QPushButton::clicked, aDialog, [aDialog] { aDialog->done(mrOk); });
    QObject::connect(aCancel, &QPushButton::clicked, aDialog, [aDialog] { aDialog->done(mrCancel); });
    return row;
}
