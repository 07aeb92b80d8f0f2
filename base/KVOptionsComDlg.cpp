#include "base/KVOptionsComDlg.h"

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMinimumWidth = 460;

QString PortName(int aIndex) { return QStringLiteral("COM%1").arg(aIndex + 1); }
QString TextCaption() { return LangText("Schnittstelle", "Port"); }
QString TextPort() { return LangText("Schnittstelle:", "Port:"); }
QString TextDevice() { return LangText("Gerät:", "Device:"); }
QString TextOpens() { return LangText("Öffnet:", "Opens:"); }
QString TextRefresh() { return LangText("Aktualisieren", "Refresh"); }
QString TextMissing() { return LangText("(nicht vorhanden)", "(not present)"); }
QString TextStoreFailed()
{
    return LangText("Die Einstellung der Schnittstelle konnte nicht gespeichert werden:",
                    "The port setting could not be saved:");
}
QString TextHint()
{
    return LangText("Leer lassen für die Standardzuordnung.", "Leave empty for the default assignment.");
}
} // namespace

TOptionsComDlgForm::TOptionsComDlgForm(QWidget *owner) : TKVDialogForm(owner)
{
    setObjectName(QStringLiteral("OptionsComDlgForm"));
    setWindowTitle(TextCaption());
    setMinimumWidth(kMinimumWidth);

    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    ComboBoxPort = new QComboBox(this);
    ComboBoxPort->setObjectName(QStringLiteral("ComboBoxPort"));
    for (int i = 0; i < kComPortCount; ++i)
        ComboBoxPort->addItem(PortName(i));
    grid->addWidget(new QLabel(TextPort(), this), 0, 0);
    grid->addWidget(ComboBoxPort, 0, 1);

    ComboBoxDevice = new QComboBox(this);
    ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
    ComboBoxDevice->setEditable(true);
    ComboBoxDevice->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxDevice->lineEdit()->setPlaceholderText(TextHint());
    ButtonRefresh = new QPushButton(TextRefresh(), this);
    ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    auto *deviceRow = new QHBoxLayout;
    deviceRow->addWidget(ComboBoxDevice, 1);
    deviceRow->addWidget(ButtonRefresh);
    grid->addWidget(new QLabel(TextDevice(), this), 1, 0);
    grid->addLayout(deviceRow, 1, 1);

    LabelPath = new QLabel(this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    LabelPath->setTextFormat(Qt::PlainText);
    grid->addWidget(new QLabel(TextOpens(), this), 2, 0);
    grid->addWidget(LabelPath, 2, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    connect(ButtonOK, &QPushButton::clicked, this, [this] { accept(); });
    ButtonCancel = AddResultButton(LangText("Abbrechen", "Cancel"), mrCancel, QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    outer->addStretch(1);
    outer->addLayout(buttons);
    ButtonOK->setDefault(true);

    connect(ComboBoxPort, &QComboBox::currentIndexChanged, this, [this] { PortChanged(); });
    connect(ComboBoxDevice, &QComboBox::currentTextChanged, this, [this] { UpdatePathLabel(); });
    connect(ButtonRefresh, &QPushButton::clicked, this, [this] { RefreshDevices(); });
}

void TOptionsComDlgForm::RefreshDevices()
{
    const QString text = ComboBoxDevice->currentText();
    ComboBoxDevice->blockSignals(true);
    ComboBoxDevice->clear();
    ComboBoxDevice->addItems(ListSerialDevices(sDevRoot));
    ComboBoxDevice->setEditText(text);
    ComboBoxDevice->blockSignals(false);
    UpdatePathLabel();
}

void TOptionsComDlgForm::PortChanged()
{
    ComboBoxDevice->setEditText(StoredComPortPath(PortName(ComboBoxPort->currentIndex())));
    UpdatePathLabel();
}

void TOptionsComDlgForm::UpdatePathLabel()
{
    const QString typed = ComboBoxDevice->currentText().trimmed();
    const QString path = typed.isEmpty() ? ComPortDevicePath(PortName(ComboBoxPort->currentIndex())) : typed;
    LabelPath->setText(QFileInfo::exists(path) ? path : path + QLatin1Char(' ') + TextMissing());
}

int TOptionsComDlgForm::Execute()
{
    fPathChanged = false;
    ComboBoxPort->blockSignals(true);
    ComboBoxPort->setCurrentIndex(iPort >= 0 && iPort < kComPortCount ? iPort : 0);
    ComboBoxPort->blockSignals(false);
    RefreshDevices();
    PortChanged();
    return ShowModal();
}

void TOptionsComDlgForm::accept()
{
    const int index = ComboBoxPort->currentIndex();
    const QString name = PortName(index);
    const QString path = ComboBoxDevice->currentText().trimmed();
    const bool changed = path != StoredComPortPath(name);
    if (changed) {
        try {
            StoreComPortPath(name, path);
        } catch (const kvplatform::ERegistryException &e) {
            ShowMsgDlg(TextStoreFailed() + QStringLiteral("\n") + QString::fromLocal8Bit(e.what()), mtError, {mbOK});
            return;
        }
    }
    iPort = index;
    fPathChanged = changed;
    done(mrOk);
}
