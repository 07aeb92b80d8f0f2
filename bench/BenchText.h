#pragma once
// The text table engine over a benchmark recording, as the conversion
// dialog runs it: German texts, invariant number settings, no header, the
// default columns (date and time, each value padded to six characters).

#include "bench/BenchRecording.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvTxtKDL.h"

#include <QFile>

namespace bench {

// Converts the recording into `outFolder` (ending with "/") and moves the
// text file to `outPath`; false when the engine fails.
inline bool RunTextEngine(const Recording &rec, const QString &outFolder, const QString &outPath) {
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    TKVTarget target;
    TKVCnvTxtKDL e;
    KVOptCnvTxtKDL::SetDefaults(e.fOptions);
    e.fOptions.Header = false;
    e.fOptions.HeaderTop.clear();
    e.fOptions.HeaderBtn.clear();
    e.fOptions.Overwrite = true;
    e.fRootDTA = rec.root;
    e.fNameDEV = kRecDevName;
    e.fRootTXT = outFolder;
    e.fNameExt = "TXT";
    e.SetTarget(&target);
    e.Start();
    while (e.Step()) {
    }
    QFile::remove(outPath);
    return QFile::rename(e.fPathTXT, outPath);
}

} // namespace bench
