#pragma once
// The conversions of the logger data viewer: the selection dialog, the
// three single-file dialogs and the three option dialogs, and what runs
// them. Kept apart from the main window, whose table columns are of another
// column list than the converters'.

#include "base/KVLazyForm.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class TKVDialogForm;
class TOptionsCnvHpcMdlDlgForm;
class TOptionsCnvTxtMdlDlgForm;
class TOptionsCnvXlsMdlDlgForm;

namespace Viewer::MDL {

class TCnvSelectDlgForm;
class TKVCnvToHpcMdlDlgForm;
class TKVCnvToTxtMDLForm;
class TKVCnvToXlsMdlDlgForm;

class TConversions {
public:
    explicit TConversions(QWidget *aOwner);
    ~TConversions();

    // Made when first used, owned by the owner window.
    TKVLazyForm<TCnvSelectDlgForm> CnvSelectDlg;
    TKVLazyForm<TOptionsCnvTxtMdlDlgForm> OptionsCnvTxtDlg;
    TKVLazyForm<TOptionsCnvHpcMdlDlgForm> OptionsCnvHpcDlg;
    TKVLazyForm<TOptionsCnvXlsMdlDlgForm> OptionsCnvXlsDlg;
    TKVLazyForm<TKVCnvToTxtMDLForm> CnvToTxtDlg;
    TKVLazyForm<TKVCnvToHpcMdlDlgForm> CnvToHpcDlg;
    TKVLazyForm<TKVCnvToXlsMdlDlgForm> CnvToXlsDlg;

    // Runs a dialog modally and gives its result; tests replace it.
    std::function<int(TKVDialogForm *)> Exec;
    std::function<void(const QString &, int)> Message;
    std::function<void(const QString &)> OpenInEditor;
    QString sPrjPath; // root of the recording's files the converters read
    QString fKey;     // the viewer's program key
    // What the viewer's copy of the recording left out (a file cut short):
    // the data converted lack it, so no conversion ends as a plain success.
    QString fDamage;

    // The selection with the data file's period, then the chosen format;
    // the result of the conversion dialog (2 when nothing ran).
    int DoConvert(const QString &aNameDEV, bool aFiltered, uint32_t aTo, uint32_t aFrom);
    // One conversion with its message; aTarget gets the written file.
    int DoConvertToTxt(const QString &aNameDEV, bool aFiltered, QString &aTarget, uint32_t aTo, uint32_t aFrom);
    int DoConvertToHpc(const QString &aNameDEV, bool aFiltered, QString &aTarget, uint32_t aTo, uint32_t aFrom);
    int DoConvertToXls(const QString &aNameDEV, bool aFiltered, QString &aTarget, uint32_t aTo, uint32_t aFrom,
                       bool aView);
    void OptionsCnvTxt();
    void OptionsCnvHpc();
    void OptionsCnvXls();

private:
    // The outcome's message; a run that ended OK but left something out
    // (the converter's warning, fDamage) ends with a warning, not as a
    // success.
    void Report(int aResult, const QString &aWarning);
};

} // namespace Viewer::MDL
