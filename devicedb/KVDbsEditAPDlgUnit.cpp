#include "devicedb/KVDbsEditAPDlgUnit.h"

#include "devicedb/KVDbsDlgParts.h"

#include "base/KVDbsTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 456;
constexpr int kClientHeight = 422;
constexpr int kMaxTextLength = 64;
constexpr int kMaxURLLength = 256;
constexpr int kPortMin = 1;
constexpr int kPortMax = 65535;
constexpr int kAddressPartMax = 255;
constexpr int kDefaultPort = 4040;
// "Standard COM" and COM1..COM8; the position is the stored port number.
constexpr int kComPortEntries = 9;
constexpr int kComPortLimit = 16;

QString TextInvalidIP() {
    return LangText(QStringLiteral("Die IP-Adresse ist ungültig !"), QStringLiteral("The IP address is invalid!"));
}
QString TextMappingFailed() {
    return LangText(QStringLiteral("Die Zuordnung der Schnittstelle konnte nicht gespeichert werden:"),
                    QStringLiteral("The port mapping could not be saved:"));
}
QString TextInvalidPort() {
    return LangText(QStringLiteral("Die Port-Nummer ist ungültig ! \r\n(gültiger Bereich 1..65535)"),
                    QStringLiteral("The port number is invalid! \r\n(valid range 1..65535)"));
}

bool inRange(const QString &text, int lo, int hi) {
    try {
        const int v = StrToIntStrict(text);
        return v >= lo && v <= hi;
    } catch (const EKVConvertError &) {
        return false;
    }
}

} // namespace

int StrToIntStrict(const QString &text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || text.trimmed() != text)
        throw EKVConvertError(LangText(QStringLiteral("'%1' ist kein gültiger Integerwert"),
                                       QStringLiteral("'%1' is not a valid integer value"))
                                  .arg(text));
    return v;
}

void SplitIPv4(const QString &text, int &a1, int &a2, int &a3, int &a4) {
    QString rest = text;
    int *parts[3] = {&a1, &a2, &a3};
    for (int *p : parts) {
        const int dot = rest.indexOf(QLatin1Char('.'));
        *p = StrToIntStrict(dot < 0 ? QString() : rest.left(dot));
        rest = rest.mid(dot + 1);
    }
    a4 = StrToIntStrict(rest);
}

TAPEntryFault CheckTcpEntries(const QString ip[4], const QString &port) {
    for (int i = 0; i < 4; ++i)
        if (!inRange(ip[i], 0, kAddressPartMax))
            return TAPEntryFault::Address;
    if (!inRange(port, kPortMin, kPortMax))
        return TAPEntryFault::Port;
    return TAPEntryFault::None;
}

TKVDbsEditAPDlgForm::TKVDbsEditAPDlgForm(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TKVDbsEditAPDlgForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *kind =
        new QGroupBox(LangText(QStringLiteral("Art der Verbindung"), QStringLiteral("Type of connection")), this);
    RadioUSB = new QRadioButton(
        LangText(QStringLiteral("Lokale RS232/&USB Verbindung"), QStringLiteral("Local RS232/&USB connection")), kind);
    RadioUSB->setObjectName(QStringLiteral("RadioUSB"));
    ComboBoxCOMPort = new QComboBox(kind);
    ComboBoxCOMPort->setObjectName(QStringLiteral("ComboBoxCOMPort"));
    ComboBoxCOMPort->addItem(QStringLiteral("Standard COM"));
    for (int i = 1; i < kComPortEntries; ++i)
        ComboBoxCOMPort->addItem(QStringLiteral("COM%1").arg(i));
    RadioTCP = new QRadioButton(QStringLiteral("&TCP/IP"), kind);
    RadioTCP->setObjectName(QStringLiteral("RadioTCP"));

    auto *ipRow = new QHBoxLayout;
    ipRow->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        EditIp[i] = new TKVDbsDigitsEdit(3, kind);
        EditIp[i]->setObjectName(QStringLiteral("EditIp%1").arg(i + 1));
        EditIp[i]->SetRange(0, kAddressPartMax);
        EditIp[i]->setText(QStringLiteral("0"));
        EditIp[i]->setFixedWidth(58);
        ipRow->addWidget(EditIp[i]);
        if (i < 3)
            ipRow->addWidget(new QLabel(QStringLiteral("."), kind));
    }
    ipRow->addStretch(1);
    EditPort = new TKVDbsDigitsEdit(5, kind);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    EditPort->SetRange(kPortMin, kPortMax);
    EditPort->setFixedWidth(80);
    EditURL = new QLineEdit(kind);
    EditURL->setObjectName(QStringLiteral("EditURL"));
    EditURL->setMaxLength(kMaxURLLength);

    auto *ipLabel = new QLabel(LangText(QStringLiteral("&IP-Adresse"), QStringLiteral("&IP address")), kind);
    ipLabel->setBuddy(EditIp[0]->Edit());
    auto *portLabel = new QLabel(QStringLiteral("&Port"), kind);
    portLabel->setBuddy(EditPort->Edit());
    auto *urlLabel = new QLabel(QStringLiteral("&Server URL"), kind);
    urlLabel->setBuddy(EditURL);

    // The port name and the serial device it stands for, as in Options >
    // Port; the name is what the programs open for this connection.
    ComPortChooser = new TKVComPortChooser(kind);
    auto *comLabel = new QLabel(LangText(QStringLiteral("Schnittstelle:"), QStringLiteral("Port name:")), kind);
    comLabel->setBuddy(ComboBoxCOMPort);
    ComPortChooser->Grid()->addWidget(comLabel, 0, 0);
    ComPortChooser->Grid()->addWidget(ComboBoxCOMPort, 0, 1, Qt::AlignLeft);

    auto *kg = new QGridLayout(kind);
    kg->setColumnMinimumWidth(0, 20);
    kg->addWidget(RadioUSB, 0, 0, 1, 3);
    kg->addWidget(ComPortChooser, 1, 1, 1, 2);
    ComboBoxCOMPort->setMinimumWidth(160);
    kg->addItem(new QSpacerItem(1, 10), 2, 0);
    kg->addWidget(RadioTCP, 3, 0, 1, 3);
    kg->addWidget(ipLabel, 4, 1);
    kg->addLayout(ipRow, 4, 2);
    kg->addWidget(portLabel, 5, 1);
    kg->addWidget(EditPort, 5, 2, Qt::AlignLeft);
    kg->addWidget(urlLabel, 6, 1);
    kg->addWidget(EditURL, 6, 2);
    kg->setColumnStretch(2, 1);

    auto *general = new QGroupBox(LangText(QStringLiteral("Allgemeine Daten"), QStringLiteral("General data")), this);
    EditInformation = new QLineEdit(general);
    EditInformation->setObjectName(QStringLiteral("EditInformation"));
    EditInformation->setMaxLength(kMaxTextLength);
    EditLocation = new QLineEdit(general);
    EditLocation->setObjectName(QStringLiteral("EditLocation"));
    EditLocation->setMaxLength(kMaxTextLength);
    auto *infoLabel = new QLabel(LangText(QStringLiteral("&Beschreibung"), QStringLiteral("&Description")), general);
    infoLabel->setBuddy(EditInformation);
    auto *locLabel = new QLabel(
        LangText(QStringLiteral("&Name / Messtelle / Verwendung"), QStringLiteral("&Name / measurement point / usage")),
        general);
    locLabel->setBuddy(EditLocation);
    auto *gg = new QVBoxLayout(general);
    gg->addWidget(infoLabel);
    gg->addWidget(EditInformation);
    gg->addWidget(locLabel);
    gg->addWidget(EditLocation);

    MakeOkCancelButtons(this, BtnOK, BtnCancel, 90);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnOK);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(kind);
    lay->addWidget(general);
    lay->addStretch(1);
    lay->addLayout(buttons);

    // Selecting a kind by mouse, space or arrow keys runs its handler.
    connect(RadioUSB, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioUSBClick();
    });
    connect(RadioTCP, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioTCPClick();
    });
    connect(ComboBoxCOMPort, &QComboBox::currentIndexChanged, this,
            [this] { ComPortChooser->SetPortName(ChosenPortName()); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    ComPortChooser->RefreshDevices();
    ComPortChooser->SetPortName(ChosenPortName());
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

QString TKVDbsEditAPDlgForm::ChosenPortName() const {
    const int pos = ComboBoxCOMPort->currentIndex();
    return pos < 0 ? QString() : ComNumberToName(uint8_t(pos));
}

void TKVDbsEditAPDlgForm::DisableAll() {
    for (auto *e : EditIp)
        e->setEnabled(false);
    EditPort->setEnabled(false);
    EditURL->setEnabled(false);
    ComPortChooser->setEnabled(false);
}

void TKVDbsEditAPDlgForm::RadioUSBClick() {
    DisableAll();
    ComPortChooser->setEnabled(true);
    ComboBoxCOMPort->setFocus();
}

void TKVDbsEditAPDlgForm::RadioTCPClick() {
    DisableAll();
    for (auto *e : EditIp)
        e->setEnabled(true);
    EditPort->setEnabled(true);
    // The server URL is kept but never edited here.
    EditIp[0]->setFocus();
    EditIp[0]->Edit()->selectAll();
}

void TKVDbsEditAPDlgForm::SetDataForNew() {
    setWindowTitle(LangText(QStringLiteral("Neue Verbindung anlegen"), QStringLiteral("Create new connection")));
    DisableAll();
    for (auto *e : EditIp)
        e->setText(QStringLiteral("0"));
    EditPort->setText(QString::number(kDefaultPort));
    EditInformation->clear();
    EditLocation->clear();
    RadioUSB->setChecked(true);
    RadioUSBClick();
    ComboBoxCOMPort->setCurrentIndex(0);
}

void TKVDbsEditAPDlgForm::SetDataForEdit(uint8_t aType, uint8_t aCOMPort, uint32_t aPort, const QString &aIP,
                                         const QString &aINFO, const QString &aLOC, const QString &aURL) {
    setWindowTitle(LangText(QStringLiteral("Verbindung ansehen/bearbeiten"), QStringLiteral("View/edit connection")));
    DisableAll();
    const int pos = std::min<int>(aCOMPort, kComPortLimit);
    ComboBoxCOMPort->setCurrentIndex(pos < ComboBoxCOMPort->count() ? pos : -1);
    for (auto *e : EditIp)
        e->setText(QStringLiteral("0"));
    EditPort->setText(QString::number(kDefaultPort));
    EditURL->clear();
    if (aType == 3) {
        RadioTCP->setChecked(true);
        if (!aIP.isEmpty()) {
            int a[4];
            SplitIPv4(aIP, a[0], a[1], a[2], a[3]);
            for (int i = 0; i < 4; ++i)
                EditIp[i]->setText(QString::number(a[i]));
            EditPort->setText(QString::number(aPort));
            EditURL->setText(aURL);
        }
        RadioTCPClick();
    } else {
        RadioUSB->setChecked(true);
        RadioUSBClick();
    }
    EditInformation->setText(aINFO);
    EditLocation->setText(aLOC);
}

void TKVDbsEditAPDlgForm::GetData(uint8_t &aAccessType, uint8_t &aCOMPort, uint32_t &aPort, QString &aIP,
                                  QString &aINFO, QString &aLOC, QString &aURL) const {
    aAccessType = 0;
    aIP.clear();
    if (RadioTCP->isChecked()) {
        aAccessType = 3;
        // Each number as plain decimal: "010" would read as octal to some
        // address parsers of the programs the address is handed to.
        QStringList parts;
        for (auto *e : EditIp) {
            bool ok = false;
            const int v = e->text().toInt(&ok);
            parts << (ok ? QString::number(v) : e->text());
        }
        aIP = parts.join(QLatin1Char('.'));
        aPort = uint32_t(EditPort->text().toUInt());
        aURL = EditURL->text();
    }
    if (RadioUSB->isChecked()) {
        aAccessType = 0;
        aCOMPort = uint8_t(std::max(0, ComboBoxCOMPort->currentIndex()));
    }
    aINFO = EditInformation->text();
    aLOC = EditLocation->text();
}

bool TKVDbsEditAPDlgForm::FormCloseQuery(int modalResult) {
    if (modalResult == mrOk && RadioUSB->isChecked() && !ComPortChooser->PortName().isEmpty()) {
        try {
            ComPortChooser->Store();
        } catch (const kvplatform::ERegistryException &e) {
            ShowMsgDlg(TextMappingFailed() + QStringLiteral("\n") + QString::fromLocal8Bit(e.what()), mtError, {mbOK});
            return false;
        }
        return true;
    }
    if (modalResult != mrOk || !RadioTCP->isChecked())
        return true;
    QString ip[4];
    for (int i = 0; i < 4; ++i)
        ip[i] = EditIp[i]->text();
    switch (CheckTcpEntries(ip, EditPort->text())) {
    case TAPEntryFault::Address:
        ShowMsgDlg(TextInvalidIP(), mtError, {mbOK});
        EditIp[0]->setFocus();
        return false;
    case TAPEntryFault::Port:
        ShowMsgDlg(TextInvalidPort(), mtError, {mbOK});
        EditPort->setFocus();
        return false;
    case TAPEntryFault::None: break;
    }
    return true;
}

void TKVDbsEditAPDlgForm::done(int r) {
    if (FormCloseQuery(r))
        QDialog::done(r);
}

void TKVDbsEditAPDlgForm::reject() { QDialog::done(mrCancel); }
