/*
 * Edits the address of the logger and the serial number and type expected of it. The caller fills
 * the fields with SetData before showing the dialog and fetches them with GetData after OK.
 * Between the two, done passes the raw texts to CheckTargetInput and refuses to close while that
 * returns messages. GetData does no checking of its own and relies on this order.
 */
#include "programs/multilogger/OptionsTargetDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/Strings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace MultiV2 {

namespace {

// Type number stored for the second entry of BoxType; 0 is stored for the first.
constexpr int kTypeMDL00 = 58;
constexpr int kMaxSerial = 4095;

// A decimal number of the field, or -1 when it is empty or not one.
int Number(const QString &aText) {
    // Besides the texts that are no number, such as "12a", one too large for an int also gives -1.
    // The callers' lower bounds refuse it, so -1 needs no separate test.
    bool ok = false;
    const int v = aText.trimmed().toInt(&ok, 10);
    return ok ? v : -1;
}

} // namespace

// Works on plain texts, without the dialog. For 192, 168, 1, 300 with port 0 and serial 5000 it
// returns two messages, address and serial number; the port is not examined while the address is
// wrong.
QStringList CheckTargetInput(const std::array<QString, 4> &aIP, const QString &aPort, const QString &aSerial) {
    QStringList out;
    bool ip = true;
    // The loop runs through all four fields and collects one result, so several wrong fields still
    // earn a single message.
    for (const QString &f : aIP) {
        const int v = Number(f);
        ip = ip && v >= 0 && v <= 255;
    }
    if (!ip) {
        out << TxtInvalidIP();
    } else {
        const int port = Number(aPort);
        if (port < 1 || port > 65535)
            out << TxtInvalidPort();
    }
    const int serial = Number(aSerial);
    if (serial < 0 || serial > kMaxSerial)
        out << TxtInvalidSerial();
    return out;
}

TOptionsTargetDlgForm::TOptionsTargetDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsTargetDlgForm"));
    setWindowTitle(LangText("Adresse und Zielgerät", "Address and target device"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *ipRow = new QHBoxLayout;
    const auto digits = [this](int n) {
        // Limits typing to digits and a length, not to a range: 999 passes in an address field and
        // so does an empty text. The ranges are tested on OK.
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(n)), this);
    };
    for (int i = 0; i < 4; ++i) {
        EditIP[size_t(i)] = new QLineEdit(this);
        EditIP[size_t(i)]->setObjectName(QStringLiteral("EditIP%1").arg(i + 1));
        EditIP[size_t(i)]->setValidator(digits(3));
        EditIP[size_t(i)]->setMaximumWidth(48);
        ipRow->addWidget(EditIP[size_t(i)]);
        if (i < 3)
            ipRow->addWidget(new QLabel(QStringLiteral("."), this));
    }
    ipRow->addStretch(1);
    EditPort = new QLineEdit(this);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    EditPort->setValidator(digits(5));
    EditPort->setMaximumWidth(80);
    EditSerial = new QLineEdit(this);
    EditSerial->setObjectName(QStringLiteral("EditSerial"));
    EditSerial->setValidator(digits(5));
    EditSerial->setMaximumWidth(80);
    BoxType = new QComboBox(this);
    BoxType->setObjectName(QStringLiteral("BoxType"));
    // The order matters: SetData and GetData take index 0 as any type and index 1 as MDL00.
    BoxType->addItems({LangText("alle", "all"), QStringLiteral("MDL00")});
    form->addRow(LangText("IP-Adresse:", "IP address:"), ipRow);
    form->addRow(LangText("Port:", "Port:"), EditPort);
    form->addRow(LangText("Seriennummer:", "Serial number:"), EditSerial);
    form->addRow(LangText("Gerätetyp:", "Device type:"), BoxType);
    lay->addLayout(form);
    lay->addLayout(OkCancelButtons(this));
}

void TOptionsTargetDlgForm::SetData(const TOptionsEnv &aOpt) {
    int32_t a = 0, b = 0, c = 0, d = 0;
    // A stored address that is not four numbers shows empty fields, which
    // OK refuses until an address is entered.
    if (TextToIPv4(aOpt.sTargetIP, a, b, c, d)) {
        const int32_t v[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            EditIP[size_t(i)]->setText(QString::number(v[i]));
    } else {
        for (QLineEdit *e : EditIP)
            e->clear();
    }
    EditPort->setText(QString::number(aOpt.iTargetPort));
    EditSerial->setText(QString::number(aOpt.iTargetID));
    // Any stored type other than 0 selects MDL00.
    BoxType->setCurrentIndex(aOpt.iTargetType != 0 ? 1 : 0);
}

// toInt gives 0 for an empty text, so an unchecked form would yield zeros here instead of an
// error.
void TOptionsTargetDlgForm::GetData(TOptionsEnv &aOpt) const {
    aOpt.sTargetIP = IPv4ToText(EditIP[0]->text().toInt(), EditIP[1]->text().toInt(), EditIP[2]->text().toInt(),
                                EditIP[3]->text().toInt());
    aOpt.iTargetPort = EditPort->text().toInt();
    aOpt.iTargetID = EditSerial->text().toInt();
    aOpt.iTargetType = BoxType->currentIndex() == 1 ? kTypeMDL00 : 0;
}

void TOptionsTargetDlgForm::done(int r) {
    if (r == QDialog::Accepted) {
        const QStringList errors =
            CheckTargetInput({EditIP[0]->text(), EditIP[1]->text(), EditIP[2]->text(), EditIP[3]->text()},
                             EditPort->text(), EditSerial->text());
        // Each message is shown in turn before the dialog returns to the user, so that everything
        // can be corrected in one pass. Cancel skips the check and closes with whatever the fields
        // hold.
        for (const QString &e : errors) {
            if (OnError)
                OnError(e);
            else
                ShowMsgDlg(e, mtError, {mbOK});
        }
        if (!errors.isEmpty())
            return;
    }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
