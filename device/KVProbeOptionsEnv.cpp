/*
 * Holds the probe programs' options in memory and moves them to and from the registry.
 * Construction sets the defaults, and loading then overwrites just the values it finds, so an
 * object loaded a second time keeps its earlier values where the registry has none, unless
 * SetDefaults runs in between. Saving covers the program key alone. The packet size is kept as an
 * index, which PacketSize and PacketSizeIndex turn into usable values.
 */
#include "device/KVProbeOptionsEnv.h"

#include "base/KVDecl.h"
#include "base/KVRegValues.h"

using namespace kvplatform;

void TKVProbeOptionsEnv::SetDefaults() {
    // These placeholders remain as the user's id and name when the setup key supplies none.
    sUserID = QStringLiteral("##");
    sUserName = QStringLiteral("--");
    bAutoContact = true;
    bAutoRead = true;
    iReadInterval = 60;
    iBaud = 0;
    iMaxBaud = 2;
    iPktsize = 2;
    bAutoConvert = false;
    bCnvTxt = true;
    bCnvAqi = false;
    bCnvXls = false;
    bCnvUsr = false;
    bCnvHpc = false;
    iCnvUsrSelected = 0;
    sCnvUsrSelected.clear();
    bTOCSection = false;
}

// Written by hand because the const member HasReadInterval rules out a generated assignment. A new
// option must be added here as well, or assigning would silently keep the target's old value.
TKVProbeOptionsEnv &TKVProbeOptionsEnv::operator=(const TKVProbeOptionsEnv &o) {
    // The program's kind stays: only the values are taken.
    sUserID = o.sUserID;
    sUserName = o.sUserName;
    bAutoContact = o.bAutoContact;
    bAutoRead = o.bAutoRead;
    iReadInterval = o.iReadInterval;
    iBaud = o.iBaud;
    iMaxBaud = o.iMaxBaud;
    iPktsize = o.iPktsize;
    bAutoConvert = o.bAutoConvert;
    bCnvTxt = o.bCnvTxt;
    bCnvAqi = o.bCnvAqi;
    bCnvXls = o.bCnvXls;
    bCnvUsr = o.bCnvUsr;
    bCnvHpc = o.bCnvHpc;
    iCnvUsrSelected = o.iCnvUsrSelected;
    sCnvUsrSelected = o.sCnvUsrSelected;
    bTOCSection = o.bTOCSection;
    return *this;
}

void TKVProbeOptionsEnv::LoadFromRegistry(TKVRootKey ARoot, const QString &APath, const QString &ASetup) {
    {
        // The inner block ends this registry object before the setup key is opened through its
        // own.
        TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
        // The first call opens the key or creates it; if that is refused, a read-only open still
        // lets existing values load. If both fail, the members keep what they held.
        const bool open = reg.OpenKey(APath, true) || reg.OpenKeyReadOnly(APath);
        if (open) {
            ReadRegBool(reg, "AutoContact", bAutoContact);
            ReadRegBool(reg, "AutoRead", bAutoRead);
            // Same condition as in SaveToRegistry, so a program without periodic reads neither
            // takes over nor creates this value.
            if (HasReadInterval)
                ReadRegInt(reg, "ReadInterval", iReadInterval);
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
    // Asks for read access only, and the KeyExists test leaves a missing setup key missing.
    TKVRegistry setup(ARoot, KEY_READ);
    if (setup.KeyExists(ASetup) && setup.OpenKeyReadOnly(ASetup)) {
        ReadRegText(setup, "UserID", sUserID);
        ReadRegText(setup, "UserName", sUserName);
    }
}

void TKVProbeOptionsEnv::SaveToRegistry(TKVRootKey ARoot, const QString &APath, const QString &) const {
    TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
    // Unlike loading, saving has no read-only fallback. The exception comes before the first
    // write, so a key that cannot be opened is not left half updated.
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
    if (HasReadInterval)
        reg.WriteInteger(QStringLiteral("ReadInterval"), iReadInterval);
    reg.WriteInteger(QStringLiteral("Baud"), iBaud);
    reg.WriteInteger(QStringLiteral("MaxBaud"), iMaxBaud);
    // Stores the index as held, without a range check; the two functions below deal with odd
    // values when they are used.
    reg.WriteInteger(QStringLiteral("Pktsize"), iPktsize);
    reg.WriteInteger(QStringLiteral("CnvUsrSelected"), iCnvUsrSelected);
    reg.WriteString(QStringLiteral("CnvUsrSelectedName"), sCnvUsrSelected);
    reg.WriteBool(QStringLiteral("TOCSection"), bTOCSection);
}

uint16_t TKVProbeOptionsEnv::PacketSize() const {
    switch (iPktsize) {
    case 0: return 64;
    case 2: return 256;
    // Takes index 1 and everything out of range, such as 7 or -1.
    default: return 128;
    }
}

int TKVProbeOptionsEnv::PacketSizeIndex() const {
    // Goes back from the byte count rather than testing iPktsize, so both functions agree: a
    // stored 7 reads with 128 bytes and shows as index 1.
    switch (PacketSize()) {
    case 64: return 0;
    case 256: return 2;
    default: return 1;
    }
}

// Computed from sUserID on each call, so a newly loaded id takes effect at once.
uint16_t TKVProbeOptionsEnv::UserWord() const { return UserIDToWord(sUserID); }
