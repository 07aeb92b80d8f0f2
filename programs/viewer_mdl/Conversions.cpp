/*
 * Takes a conversion from the selection dialog through the chosen format's dialog to the closing
 * message. DoConvert shows the selection and reads the answer from the dialog's fields. It then
 * calls one of three DoConvertTo methods, which fill their dialog, run it, fetch the target path
 * and pass the outcome to Report. Dialogs run through Exec and messages go through Message, so
 * both can be replaced. The option dialogs open from the selection's settings buttons and use the
 * same registry keys that the conversions are given.
 */
#include "programs/viewer_mdl/Conversions.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include "programs/viewer_mdl/CnvMdlDlg.h"
#include "programs/viewer_mdl/CnvSelectDlg.h"
#include "views/KVOptionsCnvMdlDlg.h"
#include <QStringList>

namespace Viewer::MDL {

// Only makers are registered here. They run later, so they hold the owner pointer by value. The
// selection's callbacks hold this object's address, so it must stay in place and outlive their
// use.
TConversions::TConversions(QWidget *aOwner) {
    CnvSelectDlg.SetMaker([this, aOwner] {
        auto *d = new TCnvSelectDlgForm(aOwner);
        d->OnOptionsTxt = [this] { OptionsCnvTxt(); };
        d->OnOptionsXls = [this] { OptionsCnvXls(); };
        d->OnOptionsHpc = [this] { OptionsCnvHpc(); };
        return d;
    });
    OptionsCnvTxtDlg.SetMaker([aOwner] { return new TOptionsCnvTxtMdlDlgForm(aOwner); });
    OptionsCnvHpcDlg.SetMaker([aOwner] { return new TOptionsCnvHpcMdlDlgForm(aOwner); });
    OptionsCnvXlsDlg.SetMaker([aOwner] { return new TOptionsCnvXlsMdlDlgForm(aOwner); });
    CnvToTxtDlg.SetMaker([aOwner] { return new TKVCnvToTxtMDLForm(aOwner); });
    CnvToHpcDlg.SetMaker([aOwner] { return new TKVCnvToHpcMdlDlgForm(aOwner); });
    CnvToXlsDlg.SetMaker([aOwner] { return new TKVCnvToXlsMdlDlgForm(aOwner); });
    Exec = [](TKVDialogForm *d) { return d->ShowModal(); };
    Message = [](const QString &t, int type) { ShowMsgDlg(t, TMsgDlgType(type), {mbOK}); };
}

// Defined here, where the dialog classes are complete; the header only declares them.
TConversions::~TConversions() = default;

// The fields are set again before every run. Key and root must match those DoConvertToTxt passes
// to SetData, or the conversion would not use the options edited here. The other two option
// methods follow the same pattern.
void TConversions::OptionsCnvTxt() {
    OptionsCnvTxtDlg->fKey = kOptCnvTxtMDLKey;
    OptionsCnvTxtDlg->fKeyRoot = kvplatform::HKEY_CURRENT_USER;
    OptionsCnvTxtDlg->fOnline = false;
    Exec(OptionsCnvTxtDlg);
}

void TConversions::OptionsCnvHpc() {
    OptionsCnvHpcDlg->fKey = kOptCnvHpcMDLKey;
    OptionsCnvHpcDlg->fKeyRoot = kvplatform::HKEY_CURRENT_USER;
    OptionsCnvHpcDlg->fOnline = false;
    Exec(OptionsCnvHpcDlg);
}

void TConversions::OptionsCnvXls() {
    OptionsCnvXlsDlg->fKey = kOptCnvXlsMDLKey;
    OptionsCnvXlsDlg->fKeyRoot = kvplatform::HKEY_CURRENT_USER;
    OptionsCnvXlsDlg->fOnline = false;
    Exec(OptionsCnvXlsDlg);
}

// Warnings matter only for a run that ended OK; after a cancel or an error they are not shown. Any
// result other than OK or cancel counts as an error.
void TConversions::Report(int r, const QString &aEngineWarning) {
    const QString done = LangText(QStringLiteral("Konvertierung erfolgreich beendet !"),
                                  QStringLiteral("Conversion completed successfully!"));
    QStringList warnings;
    // Empty texts are left out so that the join adds no stray blank lines: with only fDamage set,
    // the warning is just that text.
    for (const QString &w : {fDamage, aEngineWarning})
        if (!w.isEmpty())
            warnings << w;
    const QString warning = warnings.join(QStringLiteral("\r\n\r\n"));
    if (r == kCnvResultOK && !warning.isEmpty())
        Message(LangText(QStringLiteral("Konvertierung beendet, mit Warnung:"),
                         QStringLiteral("Conversion ended with a warning:")) +
                    QStringLiteral("\r\n\r\n") + warning,
                mtWarning);
    else if (r == kCnvResultOK)
        Message(done, mtInformation);
    else if (r == kCnvResultCancel)
        Message(LangText(QStringLiteral("Konvertierung abgebrochen !"), QStringLiteral("Conversion cancelled!")),
                mtInformation);
    else
        Message(LangText(QStringLiteral("Fehler bei Konvertierung"), QStringLiteral("Conversion error")), mtError);
}

// The filtered-data flag does not change what is converted: the engines
// always read the recording's data file below sPrjPath (the viewer gives its
// cleaned working copy).
int TConversions::DoConvertToTxt(const QString &aNameDEV, bool, QString &aTarget, uint32_t aTo, uint32_t aFrom) {
    // This method takes the end before the start, while SetData wants the start first. Both are
    // plain integers, so the compiler would not notice a swap. The times become signed 32-bit
    // values; the "all data" end, 2147483647, is the largest that still fits.
    CnvToTxtDlg->SetData(aNameDEV, sPrjPath, int32_t(aFrom), int32_t(aTo), false, kvplatform::HKEY_CURRENT_USER,
                         kOptCnvTxtMDLKey);
    // The target path is read after the run and handed back whatever the result, so callers must
    // check the result before using the file.
    const int r = Exec(CnvToTxtDlg);
    aTarget = CnvToTxtDlg->GetActiveDstPath();
    Report(r, CnvToTxtDlg->Warning());
    return r;
}

int TConversions::DoConvertToHpc(const QString &aNameDEV, bool, QString &aTarget, uint32_t aTo, uint32_t aFrom) {
    CnvToHpcDlg->SetData(aNameDEV, sPrjPath, int32_t(aFrom), int32_t(aTo), false, kvplatform::HKEY_CURRENT_USER,
                         kOptCnvHpcMDLKey);
    const int r = Exec(CnvToHpcDlg);
    aTarget = CnvToHpcDlg->GetActiveDstPath();
    Report(r, CnvToHpcDlg->Warning());
    return r;
}

int TConversions::DoConvertToXls(const QString &aNameDEV, bool, QString &aTarget, uint32_t aTo, uint32_t aFrom,
                                 bool aView) {
    // The view wish goes to the Excel dialog itself, before the run; DoConvert therefore leaves
    // Excel out when it opens results in the editor.
    CnvToXlsDlg->SetData(aNameDEV, sPrjPath, aView, int32_t(aFrom), int32_t(aTo), false, kvplatform::HKEY_CURRENT_USER,
                         kOptCnvXlsMDLKey);
    const int r = Exec(CnvToXlsDlg);
    aTarget = CnvToXlsDlg->GetActiveDstPath();
    Report(r, CnvToXlsDlg->Warning());
    return r;
}

int TConversions::DoConvert(const QString &aNameDEV, bool aFiltered, uint32_t aTo, uint32_t aFrom) {
    CnvSelectDlg->fKey = fKey;
    CnvSelectDlg->CnvFrom = aFrom;
    CnvSelectDlg->CnvTo = aTo;
    if (Exec(CnvSelectDlg) != mrOk)
        return kCnvResultCancel;
    // Stays at cancel when no format flag is set, so that case is not taken for a success.
    int r = kCnvResultCancel;
    QString target;
    // From here on the period comes from the dialog, not from the arguments: on OK it has put the
    // chosen times, or 0 and 2147483647 for all data, in place of the file's.
    const TCnvSelectDlgForm &s = *CnvSelectDlg;
    if (s.bCnvTxt)
        r = DoConvertToTxt(aNameDEV, aFiltered, target, s.CnvTo, s.CnvFrom);
    else if (s.bCnvXls)
        r = DoConvertToXls(aNameDEV, aFiltered, target, s.CnvTo, s.CnvFrom, s.ViewFlag);
    else if (s.bCnvHpc)
        r = DoConvertToHpc(aNameDEV, aFiltered, target, s.CnvTo, s.CnvFrom);
    // OpenInEditor has no default, so it is tested before the call.
    if (r == kCnvResultOK && s.ViewFlag && (s.bCnvTxt || s.bCnvHpc) && OpenInEditor)
        OpenInEditor(target);
    return r;
}

} // namespace Viewer::MDL
