#pragma once
// The conversions a probe device program runs after a read, in order, each
// through its converter dialog with the options stored for it.

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

enum class TAutoConversion { Txt, Aqi, Xls, Usr, Hpc };

// The conversions the options ask for: text, AquaInfo (only when the
// probe has a datum defined), Excel, user format, Hydra text.
std::vector<TAutoConversion> AutoConversions(bool aTxt, bool aAqi, bool aXls, bool aUsr, bool aHpc, bool aTOCDefined);
// Settings key of a conversion's options.
QString AutoConversionKey(TAutoConversion aKind);

// Converts the records aFrom..aTo of the recording aDevFile (a device
// file name) in the project aPrjPath, unattended, with the stored options;
// aUsrFormat names the user format. The converter dialog's modal result.
int RunAutoConversion(QWidget *aOwner, TAutoConversion aKind, const QString &aDevFile, const QString &aPrjPath,
                      const QString &aUsrFormat, int32_t aFrom, int32_t aTo);
