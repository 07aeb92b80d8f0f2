/*
 * Lets the user pick one target format, all data or a period, and whether to view the result. The
 * constructor builds the widgets once. Each showing then resets the flags, reads the stored ones
 * over them and sets the widgets from the result. Closing with OK checks the period, copies the
 * widgets back into the public fields and stores the flags. The caller sets fKey, CnvFrom and
 * CnvTo before each showing, as the dialog replaces both times on OK.
 */
#include "programs/viewer_mdl/CnvSelectDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"
#include "views/KVDialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

const TKVTextPairs kPairs{
    {"Konvertierung von Messdaten", "Measurement data conversion"},
    {"Zielformat", "Target format"},
    {"&Standard Textformat", "&Standard text format"},
    {"&Hydra Textformat", "&Hydra text format"},
    {"A&nsicht nach Ausführung", "V&iew after execution"},
    {"&Einstellungen", "S&ettings"},
    {"Einstellungen", "Settings"},
};

// Ties a registry value name to the form field it fills. Loading and saving walk the same table,
// so a flag added there is handled in both directions.
struct TFlag {
    const char *Name;
    bool TCnvSelectDlgForm::*Field;
};
const TFlag kFlags[] = {{"CnvViewFlagMDL", &TCnvSelectDlgForm::ViewFlag},
                        {"CnvToTxtMDL", &TCnvSelectDlgForm::bCnvTxt},
                        {"CnvToXlsMDL", &TCnvSelectDlgForm::bCnvXls},
                        {"CnvToHpcMDL", &TCnvSelectDlgForm::bCnvHpc}};

} // namespace

TCnvSelectDlgForm::TCnvSelectDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("CnvSelectDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *formats = new QGroupBox(QStringLiteral("Zielformat"), this);
    formats->setObjectName(QStringLiteral("GroupFormat"));
    auto *fl = new QGridLayout(formats);
    FormatGroup = new QButtonGroup(formats);
    // Builds one format line and hands the new widgets back through the references. The handler is
    // passed as a member pointer, not as a function value, because the callbacks are still empty
    // here: TConversions assigns them after construction, and the click looks up the current one.
    auto row = [&](int i, const char *text, const char *name, QRadioButton *&radio, QPushButton *&btn,
                   const char *bname, std::function<void()> TCnvSelectDlgForm::*handler) {
        radio = new QRadioButton(QString::fromUtf8(text));
        radio->setObjectName(QString::fromLatin1(name));
        FormatGroup->addButton(radio, i);
        // One "Alt" key for the three alike buttons would reach only the first.
        btn = new QPushButton(i == 0 ? QStringLiteral("&Einstellungen") : QStringLiteral("Einstellungen"));
        btn->setObjectName(QString::fromLatin1(bname));
        // Without this, Enter in the dialog could press a settings button instead of OK.
        btn->setAutoDefault(false);
        connect(btn, &QPushButton::clicked, this, [this, handler] {
            if (this->*handler)
                (this->*handler)();
        });
        fl->addWidget(radio, i, 0);
        fl->addWidget(btn, i, 1);
    };
    row(0, "&Standard Textformat", "RadioTxt", RadioTxt, BtnTxtOpt, "BtnTxtOpt", &TCnvSelectDlgForm::OnOptionsTxt);
    row(1, "E&xcel ", "RadioXls", RadioXls, BtnXlsOpt, "BtnXlsOpt", &TCnvSelectDlgForm::OnOptionsXls);
    row(2, "&Hydra Textformat", "RadioHpc", RadioHpc, BtnHpcOpt, "BtnHpcOpt", &TCnvSelectDlgForm::OnOptionsHpc);
    outer->addWidget(formats);
    Period.Build(this, outer);
    ViewAfterExec = new QCheckBox(QStringLiteral("A&nsicht nach Ausführung"), this);
    ViewAfterExec->setObjectName(QStringLiteral("ViewAfterExec"));
    outer->addWidget(ViewAfterExec);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel));
    OnInvalidPeriod = [](const QString &m) { ShowMsgDlg(m, mtError, {mbOK}); };
}

void TCnvSelectDlgForm::SetDefaults() {
    bCnvTxt = true;
    bCnvXls = bCnvHpc = ViewFlag = false;
}

// Only values that exist are taken over, so a missing key or value leaves the field as it was.
// SetDefaults must therefore run first.
void TCnvSelectDlgForm::LoadFromRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKeyReadOnly(fKey))
        return;
    for (const TFlag &f : kFlags)
        if (reg.ValueExists(QString::fromLatin1(f.Name)))
            this->*f.Field = reg.ReadBool(QString::fromLatin1(f.Name));
}

void TCnvSelectDlgForm::SaveToRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(fKey, true))
        return;
    for (const TFlag &f : kFlags)
        reg.WriteBool(QString::fromLatin1(f.Name), this->*f.Field);
}

void TCnvSelectDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Refilling the widgets then would discard what the user has already chosen.
    if (!e->spontaneous()) {
        setWindowTitle(TranslateText(QStringLiteral("Konvertierung von Messdaten")));
        TranslateForm(this);
        WidenToTitle(this); // the title is wider than the choices below it
        SetDefaults();
        try {
            LoadFromRegistry();
        } catch (const kvplatform::ERegistryException &) {
            // a damaged setting keeps the defaults
        }
        ViewAfterExec->setChecked(ViewFlag);
        (bCnvXls ? RadioXls : bCnvHpc && !bCnvTxt ? RadioHpc : RadioTxt)->setChecked(true);
        // Each showing starts with all data; the pickers are offered the file's first and last
        // time.
        Period.SetPeriod(false);
        Period.SetPickers(CnvFrom, CnvTo);
    }
    TKVDialogForm::showEvent(e);
}

void TCnvSelectDlgForm::done(int r) {
    if (r == mrOk) {
        // Equal times are refused too. Returning without the base call keeps the dialog open for a
        // correction, with fields and registry untouched.
        if (Period.IsPeriod() && Period.From() >= Period.To()) {
            OnInvalidPeriod(InvalidPeriodText());
            return;
        }
        // The radio buttons exclude each other, so at most one of the three flags is true from
        // here on.
        bCnvTxt = RadioTxt->isChecked();
        bCnvXls = RadioXls->isChecked();
        bCnvHpc = RadioHpc->isChecked();
        ViewFlag = ViewAfterExec->isChecked();
        CnvFrom = Period.IsPeriod() ? Period.From() : 0;
        CnvTo = Period.IsPeriod() ? Period.To() : kPeriodAllTo;
        // A failed save costs only the remembered choice; the dialog still closes with OK and the
        // conversion can run.
        try {
            SaveToRegistry();
        } catch (const kvplatform::ERegistryException &e) {
            qWarning("conversion selection: %s", e.what());
        }
    }
    TKVDialogForm::done(r);
}

} // namespace Viewer::MDL
