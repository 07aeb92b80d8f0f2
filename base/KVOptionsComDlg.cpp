/*
 * Ties a COM port name to a device path in one modal dialog. Execute copies iPort and the two root
 * folders into the widgets. Each change of the port box passes the new name to the chooser, which
 * looks after the path. Only accept writes back, and iPort and fPathChanged are set after the
 * chooser has stored without an exception, so a cancelled dialog leaves iPort as it was.
 */
#include "base/KVOptionsComDlg.h"

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMinimumWidth = 460;

// Index to name is off by one: 0 gives COM1 and 15 gives COM16.
QString PortName(int aIndex) { return QStringLiteral("COM%1").arg(aIndex + 1); }
QString TextCaption() { return LangText("Schnittstelle", "Port"); }
QString TextPort() { return LangText("Schnittstelle:", "Port:"); }
QString TextStoreFailed() {
    return LangText("Die Einstellung der Schnittstelle konnte nicht gespeichert werden:",
                    "The port setting could not be saved:");
}
} // namespace

TOptionsComDlgForm::TOptionsComDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsComDlgForm"));
    setWindowTitle(TextCaption());
    setMinimumWidth(kMinimumWidth);

    auto *outer = new QVBoxLayout(this);
    Chooser = new TKVComPortChooser(this);
    outer->addWidget(Chooser);
    ComboBoxDevice = Chooser->ComboBoxDevice;
    LabelPath = Chooser->LabelPath;
    ButtonRefresh = Chooser->ButtonRefresh;

    ComboBoxPort = new QComboBox(this);
    ComboBoxPort->setObjectName(QStringLiteral("ComboBoxPort"));
    for (int i = 0; i < kComPortCount; ++i)
        ComboBoxPort->addItem(PortName(i));
    auto *portLabel = new QLabel(TextPort(), this);
    portLabel->setBuddy(ComboBoxPort);
    Chooser->Grid()->addWidget(portLabel, 0, 0);
    Chooser->Grid()->addWidget(ComboBoxPort, 0, 1, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // OK goes through accept() instead of a fixed result, so a failed store can keep the dialog
    // open.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { accept(); });
    ButtonCancel = AddResultButton(LangText("Abbrechen", "Cancel"), mrCancel, QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    outer->addStretch(1);
    outer->addLayout(buttons);
    ButtonOK->setDefault(true);

    connect(ComboBoxPort, &QComboBox::currentIndexChanged, this, [this] { PortChanged(); });
}

void TOptionsComDlgForm::RefreshDevices() { Chooser->RefreshDevices(); }

void TOptionsComDlgForm::PortChanged() { Chooser->SetPortName(PortName(ComboBoxPort->currentIndex())); }

int TOptionsComDlgForm::Execute() {
    fPathChanged = false;
    Chooser->sDevRoot = sDevRoot;
    Chooser->sSysRoot = sSysRoot;
    // Signals are blocked so the preset does not reach PortChanged, which is then called once
    // below. That call is needed anyway, as selecting the index already current emits nothing. An
    // iPort outside the list, such as -1, shows COM1.
    ComboBoxPort->blockSignals(true);
    ComboBoxPort->setCurrentIndex(iPort >= 0 && iPort < kComPortCount ? iPort : 0);
    ComboBoxPort->blockSignals(false);
    PortChanged();
    RefreshDevices();
    return ShowModal();
}

void TOptionsComDlgForm::accept() {
    // Asked before Store, so the answer describes the state before the write.
    const bool changed = Chooser->Changed();
    try {
        Chooser->Store();
    } catch (const kvplatform::ERegistryException &e) {
        ShowMsgDlg(TextStoreFailed() + QStringLiteral("\n") + QString::fromLocal8Bit(e.what()), mtError, {mbOK});
        return;
    }
    iPort = ComboBoxPort->currentIndex();
    fPathChanged = changed;
    done(mrOk);
}
