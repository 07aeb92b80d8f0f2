/*
 * Moves the program's options between a TOptionsEnv record and the registry. A load overwrites a
 * field only when a value of the expected type is stored, so the record must hold its defaults or
 * earlier values before the call. A save writes the program's key alone; the user id and name come
 * from a second key and are only read here. The graph background takes a similar route through its
 * own pair of functions and stays outside the record.
 */
#include "programs/multilogger/OptionsEnv.h"

#include "base/KVDecl.h"

namespace MultiV2 {

using namespace kvplatform;

namespace {

// A value is taken only when it exists with the expected type; anything
// else keeps the default.
void ReadBool(const TKVRegistry &reg, const QString &name, bool &value) {
    if (reg.ValueExists(name) && reg.GetDataType(name) == TRegDataType::DWord)
        value = reg.ReadBool(name);
}

void ReadInt(const TKVRegistry &reg, const QString &name, int32_t &value) {
    if (reg.ValueExists(name) && reg.GetDataType(name) == TRegDataType::DWord)
        value = reg.ReadInteger(name);
}

// A number stored under a text name is ignored: with a DWORD under "TargetIP", sTargetIP keeps the
// address it had. A stored empty string does count and replaces the old text.
void ReadText(const TKVRegistry &reg, const QString &name, QString &value) {
    if (reg.ValueExists(name) && reg.GetDataType(name) == TRegDataType::String)
        value = reg.ReadString(name);
}

// Load and save both build the value name here, so the mode at index 2 is written to and found
// under "ModeHPC2".
QString ModeName(int i) { return QStringLiteral("ModeHPC%1").arg(i); }

} // namespace

void TOptionsEnv::LoadFromRegistry(TKVRootKey ARoot, const QString &APath, const QString &AKey) {
    {
        TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
        // The read-only open is tried only after the first open fails, so the options can still be
        // read where the key does not open for writing. If both fail, the fields stay as they
        // were.
        if (reg.OpenKey(APath, true) || reg.OpenKeyReadOnly(APath)) {
            ReadText(reg, QStringLiteral("TargetIP"), sTargetIP);
            ReadInt(reg, QStringLiteral("TargetPort"), iTargetPort);
            ReadInt(reg, QStringLiteral("TargetID"), iTargetID);
            ReadInt(reg, QStringLiteral("TargetType"), iTargetType);
            ReadBool(reg, QStringLiteral("AutoRead"), bAutoRead);
            ReadBool(reg, QStringLiteral("StartMax"), bStartMax);
            ReadBool(reg, QStringLiteral("UseXL"), bUseXL);
            ReadInt(reg, QStringLiteral("XLPktsize"), iXLPktsize);
            ReadBool(reg, QStringLiteral("AutoConvert"), bAutoConvert);
            ReadBool(reg, QStringLiteral("CnvTxt"), bCnvTxt);
            ReadBool(reg, QStringLiteral("CnvHpc"), bCnvHpc);
            ReadBool(reg, QStringLiteral("ShowInfo"), bShowInfo);
            for (int i = 0; i < 4; ++i) {
                // Starting from the current mode lets a missing value write the same byte back.
                // The narrowing below keeps the low eight bits: 0 to 255 pass unchanged, 256
                // becomes 0.
                int32_t m = PBModesHPC[size_t(i)];
                ReadInt(reg, ModeName(i), m);
                PBModesHPC[size_t(i)] = uint8_t(m);
            }
        }
    }
    // The user's key is read whether or not the program's key could be opened.
    TKVRegistry setup(ARoot, KEY_READ);
    if (setup.KeyExists(AKey) && setup.OpenKeyReadOnly(AKey)) {
        ReadText(setup, QStringLiteral("UserID"), sUserID);
        ReadText(setup, QStringLiteral("UserName"), sUserName);
    }
}

void TOptionsEnv::SaveToRegistry(TKVRootKey ARoot, const QString &APath, const QString &) const {
    TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
    // The check comes before the first write, so a key that does not open leaves the stored
    // options untouched.
    if (!reg.OpenKey(APath, true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteString(QStringLiteral("TargetIP"), sTargetIP);
    reg.WriteInteger(QStringLiteral("TargetPort"), iTargetPort);
    reg.WriteInteger(QStringLiteral("TargetID"), iTargetID);
    reg.WriteInteger(QStringLiteral("TargetType"), iTargetType);
    reg.WriteBool(QStringLiteral("AutoRead"), bAutoRead);
    reg.WriteBool(QStringLiteral("StartMax"), bStartMax);
    reg.WriteBool(QStringLiteral("UseXL"), bUseXL);
    reg.WriteInteger(QStringLiteral("XLPktsize"), iXLPktsize);
    reg.WriteBool(QStringLiteral("AutoConvert"), bAutoConvert);
    reg.WriteBool(QStringLiteral("CnvTxt"), bCnvTxt);
    reg.WriteBool(QStringLiteral("CnvHpc"), bCnvHpc);
    reg.WriteBool(QStringLiteral("ShowInfo"), bShowInfo);
    for (int i = 0; i < 4; ++i)
        reg.WriteInteger(ModeName(i), PBModesHPC[size_t(i)]);
}

uint16_t TOptionsEnv::UserWord() const { return UserIDToWord(sUserID); }

} // namespace MultiV2

namespace MultiV2 {

void LoadGraphBlackBG(TKVRootKey aRoot, const QString &aPath, bool &aBlack) {
    TKVRegistry reg(aRoot, KEY_READ);
    // A missing key is left missing: unlike LoadFromRegistry, this load asks for read access only.
    if (reg.KeyExists(aPath) && reg.OpenKeyReadOnly(aPath))
        ReadBool(reg, QStringLiteral("GraphBlackBG"), aBlack);
}

void SaveGraphBlackBG(TKVRootKey aRoot, const QString &aPath, bool aBlack) {
    TKVRegistry reg(aRoot, KEY_ALL_ACCESS);
    if (!reg.OpenKey(aPath, true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteBool(QStringLiteral("GraphBlackBG"), aBlack);
}

} // namespace MultiV2
