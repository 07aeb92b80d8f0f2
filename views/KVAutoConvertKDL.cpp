/*
 * Runs the automatic conversions of a data file. AutoConversions turns the switches into an
 * ordered list of kinds, and RunAutoConversion shows the matching modal dialog for one kind, with
 * the registry key AutoConversionKey gives for it. The functions share no state, so the caller
 * walks the list and judges the results.
 */
#include "views/KVAutoConvertKDL.h"

#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"
#include "views/KVCnvToAqiKdlDlg.h"
#include "views/KVCnvToHpcKdlDlg.h"
#include "views/KVCnvToTxtKDLDlg.h"
#include "views/KVCnvToUsrKdlDlg.h"
#include "views/KVCnvToXlsKdlDlg.h"

// The order of the tests is the order of the result, whatever the caller switched on. Aqi also
// needs a defined TOC and is otherwise left out silently: aTxt, aAqi and aHpc set with aTOCDefined
// false give Txt, Hpc.
std::vector<TAutoConversion> AutoConversions(bool aTxt, bool aAqi, bool aXls, bool aUsr, bool aHpc, bool aTOCDefined) {
    std::vector<TAutoConversion> v;
    if (aTxt)
        v.push_back(TAutoConversion::Txt);
    if (aAqi && aTOCDefined)
        v.push_back(TAutoConversion::Aqi);
    if (aXls)
        v.push_back(TAutoConversion::Xls);
    if (aUsr)
        v.push_back(TAutoConversion::Usr);
    if (aHpc)
        v.push_back(TAutoConversion::Hpc);
    return v;
}

QString AutoConversionKey(TAutoConversion aKind) {
    switch (aKind) {
    case TAutoConversion::Txt: return QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL");
    case TAutoConversion::Aqi: return QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\AQI\\KDL");
    case TAutoConversion::Xls: return QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\KDL");
    case TAutoConversion::Usr: return QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\USR\\KDL");
    case TAutoConversion::Hpc: return QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\KDL");
    }
    // Reached only for a value outside the enumeration; the key is then a null string.
    return QString();
}

// Returns the dialog's modal result. aUsrFormat matters for Usr alone; the other kinds ignore it.
int RunAutoConversion(QWidget *aOwner, TAutoConversion aKind, const QString &aDevFile, const QString &aPrjPath,
                      const QString &aUsrFormat, int32_t aFrom, int32_t aTo) {
    const QString key = AutoConversionKey(aKind);
    const uint32_t root = uint32_t(kvplatform::HKEY_CURRENT_USER);
    switch (aKind) {
    case TAutoConversion::Txt: {
        TKVCnvToTxtKDLDlgForm f(aOwner);
        f.SetData(aDevFile, aPrjPath, key, root, true, false, aFrom, aTo);
        return f.ShowModal();
    }
    case TAutoConversion::Aqi: {
        TKVCnvToAqiKdlDlgForm f(aOwner);
        f.SetData(aDevFile, aPrjPath, key, root, true, false, aFrom, aTo);
        return f.ShowModal();
    }
    case TAutoConversion::Xls: {
        TKVCnvToXlsKdlDlgForm f(aOwner);
        // This SetData takes one more flag at the end than the others.
        f.SetData(aDevFile, aPrjPath, key, root, true, false, aFrom, aTo, false);
        return f.ShowModal();
    }
    case TAutoConversion::Usr: {
        TKVCnvToUsrKdlDlgForm f(aOwner);
        f.SetData(aDevFile, aPrjPath, key, aUsrFormat, root, true, false, aFrom, aTo);
        return f.ShowModal();
    }
    case TAutoConversion::Hpc: {
        TKVCnvToHpcKdlDlgForm f(aOwner);
        f.SetData(aDevFile, aPrjPath, key, root, true, false, aFrom, aTo);
        return f.ShowModal();
    }
    }
    // A kind without a dialog reports the same result as a cancelled one.
    return mrCancel;
}
