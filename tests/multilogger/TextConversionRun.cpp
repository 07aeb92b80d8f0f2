/*
 * Runs one text conversion in the calling thread and reads the result back. ConvertToText puts the
 * caller's units, modes and decimals over the converter's defaults, runs it to its end, then picks
 * the data lines out of the file it wrote. If that file cannot be opened, Data stays empty while
 * Status and Path are still filled.
 */
#include "tests/multilogger/TextConversionRun.h"

#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvTxtMDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QFile>
#include <QStringDecoder>

namespace mltest {

namespace {
constexpr int kSeparator = ';';
constexpr int kWideLen = 12;
} // namespace

TTextConversion ConvertToText(const QString &aRoot, const QString &aNameDEV, const QString &aOutDir,
                              const TTextColumns &c) {
    TKVTarget_MDLV2 target;
    TKVCnvTxtMDL cnv;
    cnv.SetTarget(&target);
    cnv.fNameDEV = aNameDEV;
    cnv.fRootDTA = aRoot;
    cnv.fRootTXT = aOutDir;
    cnv.fFrom = 0;
    cnv.fTo = kCnvAllTo;
    cnv.fAll = true;
    cnv.fOverwrite = true;
    // The defaults come first, as the assignments below replace only part of them.
    KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
    TKVOptCnvTxtMDL &o = cnv.fOptions;
    o.SepChar = kSeparator;
    o.FillChar = 0;
    o.PrsUnit = c.PrsUnit;
    o.PrsMode = c.PrsMode;
    o.PrsPrec = c.PrsPrec;
    o.TmpUnit = c.TmpUnit;
    o.TmpPrec = c.TmpPrec;
    o.CndUnit = c.CndUnit;
    o.CndPrec = c.CndPrec;
    o.AIPrec = c.AIPrec;
    o.PrsLen = o.TmpLen = o.CndLen = o.AILen = kWideLen;
    TTextConversion r;
    r.Status = cnv.RunToEnd();
    r.Path = cnv.fPathTXT;
    QFile f(r.Path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    QStringDecoder decode("windows-1252");
    const QString all = decode(f.readAll());
    const QStringList lines = all.split(QStringLiteral("\r\n"));
    const qsizetype data = lines.indexOf(o.HeaderBtn) + 1;
    for (qsizetype i = data > 0 ? data : 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            r.Data << lines[i];
    return r;
}

} // namespace mltest
