/*
 * Runs the overwrite question modally for DstPath and returns the pressed button's result, and
 * builds the save dialog that leaves this question to it.
 */
#include "base/KVWarnOverwrite.h"

#include "base/KVWarnOverwriteDlg.h"

#include <QFileDialog>

#include <memory>

int TKVWarnOverwrite::Execute() {
    auto form = std::make_unique<TKVWarnOverwriteDlgForm>();
    form->SetPath(DstPath);
    return form->ShowModal();
}

QFileDialog *NewTargetSaveDialog(QWidget *aOwner) {
    auto *d = new QFileDialog(aOwner);
    d->setObjectName(QStringLiteral("SaveDlg"));
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    // The engine asks its own overwrite question.
    d->setOption(QFileDialog::DontConfirmOverwrite, true);
    return d;
}
