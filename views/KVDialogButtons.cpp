#include "views/KVDialogButtons.h"

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>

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
