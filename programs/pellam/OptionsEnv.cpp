/*
 * Gives the Pellam options their starting values, moves them between the registry and the fields,
 * and turns stored indexes into working numbers. The working options live in the program key; the
 * user's ID and name come from a second key that is only read here. Loading writes straight into
 * the fields, so what SetDefaults put there stays wherever a key does not open.
 */
#include "programs/pellam/OptionsEnv.h"

#include "base/KVRegValues.h"

#include "base/KVDecl.h"

namespace Pellam {

using namespace kvplatform;

void TOptionsEnv::SetDefaults()
{
    sUserID = QStringLiteral("##");
    sUserName = QStringLiteral("--");
    bAutoContact = true;
    bAutoRead = true;
    iBaud = 0;
    iMaxBaud = 2;
    iPktsize = 2;
    bAutoConvert = false;
    // Text is the one format switched on at the start, so exactly one of the five format flags is
    // set.
    bCnvTxt = true;
    bCnvAqi = false;
    bCnvXls = false;
    bCnvUsr = false;
    bCnvHpc = false;
    iCnvUsrSelected = 0;
    sCnvUsrSelected.clear();
    bTOCSection = false;
}

void TOptionsEnv::LoadFromRegistry(TKVRootKey ARoot, const QString &APath, const QString &ASetup)
{
    {
        TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
        // Where the key refuses full access, the read-only try still lets the options load. If
        // both fail, the fields keep their values.
        const bool open = reg.OpenKey(APath, true) || reg.OpenKeyReadOnly(APath);
        if (open) {
            ReadRegBool(reg, "AutoContact", bAutoContact);
            ReadRegBool(reg, "AutoRead", bAutoRead);
            ReadRegInt(reg, "Baud", iBaud);
            ReadRegInt(reg, "MaxBaud", iMaxBaud);
            ReadRegInt(reg, "Pktsize", iPktsize);
            ReadRegBool(reg, "AutoConvert", bAutoConvert);
            ReadRegBool(reg, "CnvTxt", bCnvTxt);
            ReadRegBool(reg, "CnvAqi", bCnvAqi);
            ReadRegBool(reg, "CnvXls", bCnvXls);
            ReadRegBool(reg, "CnvUsr", bCnvUsr);
            ReadRegBool(reg, "CnvHpc", bCnvHpc);
            ReadRegText(reg, "CnvUsrSelectedName", sCnvUsrSelected);
            ReadRegBool(reg, "TOCSection", bTOCSection);
        }
    }
    TKVRegistry setup(ARoot, KEY_READ);
    if (setup.KeyExists(ASetup) && setup.OpenKeyReadOnly(ASetup)) {
        ReadRegText(setup, "UserID", sUserID);
        ReadRegText(setup, "UserName", sUserName);
    }
}

void TOptionsEnv::SaveToRegistry(TKVRootKey ARoot, const QString &APath, const QString &) const
{
    TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
    // Unlike loading, saving has no read-only fallback: it throws before the first value is
    // written.
    if (!reg.OpenKey(APath, true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteBool(QStringLiteral("AutoContact"), bAutoContact);
    reg.WriteBool(QStringLiteral("AutoRead"), bAutoRead);
    reg.WriteBool(QStringLiteral("AutoConvert"), bAutoConvert);
    reg.WriteBool(QStringLiteral("CnvTxt"), bCnvTxt);
    reg.WriteBool(QStringLiteral("CnvAqi"), bCnvAqi);
    reg.WriteBool(QStringLiteral("CnvXls"), bCnvXls);
    reg.WriteBool(QStringLiteral("CnvUsr"), bCnvUsr);
    reg.WriteBool(QStringLiteral("CnvHpc"), bCnvHpc);
    reg.WriteInteger(QStringLiteral("Baud"), iBaud);
    reg.WriteInteger(QStringLiteral("MaxBaud"), iMaxBaud);
    reg.WriteInteger(QStringLiteral("Pktsize"), iPktsize);
    reg.WriteInteger(QStringLiteral("CnvUsrSelected"), iCnvUsrSelected);
    reg.WriteString(QStringLiteral("CnvUsrSelectedName"), sCnvUsrSelected);
    reg.WriteBool(QStringLiteral("TOCSection"), bTOCSection);
}

// Index 0 gives 64 bytes and 2, the default, gives 256. Index 1 and any number out of range give
// 128, so an odd registry value still ends in one of the three sizes.
uint16_t TOptionsEnv::PacketSize() const
{
    switch (iPktsize) {
    case 0: return 64;
    case 2: return 256;
    default: return 128;
    }
}

uint16_t TOptionsEnv::UserWord() const { return UserIDToWord(sUserID); }

} // namespace Pellam
