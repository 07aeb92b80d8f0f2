/*
 * Moves one option record between memory and two registry keys: the hub's own flags lie in the
 * program key, the port and the user's ID and name in the setup key. The constructor sets the
 * defaults first and loading then overlays only what is stored with the expected type, so a fresh
 * record is complete even with an empty registry. Saving writes the same values back under the
 * same names, so a name changed on one side must change on the other.
 */
#include "programs/hub/OptionsEnv.h"

namespace ManagerNG {

using namespace kvplatform;

// The placeholder ID has two characters, so a record with defaults only already passes
// IsValidUserID.
void TOptionsEnv::SetDefaults() {
    sUserID = QStringLiteral("##");
    sUserName = QStringLiteral("Unbekannt");
    bValidate = true;
    bShowWelcomePrjDlg = false;
    bShowWelcomeIdDlg = false;
    iComPortPB = 0;
}

namespace {

// The type is checked before the read, so a flag stored as text is skipped and aValue stays as it
// was.
void readBool(const TKVRegistry &aReg, const char *aName, bool &aValue) {
    const QString n = QString::fromLatin1(aName);
    if (aReg.ValueExists(n) && aReg.GetDataType(n) == TRegDataType::DWord)
        aValue = aReg.ReadBool(n);
}

// The number is taken without a range check; the settings dialog copes with an index outside its
// list.
void readInt(const TKVRegistry &aReg, const char *aName, int32_t &aValue) {
    const QString n = QString::fromLatin1(aName);
    if (aReg.ValueExists(n) && aReg.GetDataType(n) == TRegDataType::DWord)
        aValue = aReg.ReadInteger(n);
}

void readText(const TKVRegistry &aReg, const char *aName, QString &aValue) {
    const QString n = QString::fromLatin1(aName);
    if (aReg.ValueExists(n) && aReg.GetDataType(n) == TRegDataType::String)
        aValue = aReg.ReadString(n);
}

} // namespace

void TOptionsEnv::LoadFromRegistry(TKVRootKey ARoot, const QString &AProgramKey, const QString &ASetupKey) {
    {
        TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
        // Opening with creation needs write access; when it fails, the read-only attempt still
        // gets the flags of an existing key.
        if (reg.OpenKey(AProgramKey, true) || reg.OpenKeyReadOnly(AProgramKey)) {
            readBool(reg, "Validate", bValidate);
            readBool(reg, "ShowWelcomePrjDlg", bShowWelcomePrjDlg);
            readBool(reg, "ShowWelcomeIdDlg", bShowWelcomeIdDlg);
        }
    }
    TKVRegistry setup(ARoot, KEY_READ);
    if (setup.KeyExists(ASetupKey) && setup.OpenKeyReadOnly(ASetupKey)) {
        readText(setup, "UserID", sUserID);
        readText(setup, "UserName", sUserName);
        readInt(setup, "ComPortPB", iComPortPB);
    }
}

void TOptionsEnv::SaveToRegistry(TKVRootKey ARoot, const QString &AProgramKey, const QString &ASetupKey) const {
    {
        TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
        if (!reg.OpenKey(AProgramKey, true))
            throw ERegistryException("the hub's program key cannot be opened");
        reg.WriteBool(QStringLiteral("Validate"), bValidate);
        reg.WriteBool(QStringLiteral("ShowWelcomePrjDlg"), bShowWelcomePrjDlg);
        reg.WriteBool(QStringLiteral("ShowWelcomeIdDlg"), bShowWelcomeIdDlg);
    }
    // By now the flags are already written, so an exception from here on leaves the program key
    // updated and the setup key not.
    TKVRegistry setup(ARoot, KEY_ALL_ACCESS);
    if (!setup.OpenKey(ASetupKey, true))
        throw ERegistryException("the setup key cannot be opened");
    setup.WriteInteger(QStringLiteral("ComPortPB"), iComPortPB);
    setup.WriteString(QStringLiteral("UserID"), sUserID);
    setup.WriteString(QStringLiteral("UserName"), sUserName);
}

// Nothing is trimmed, so a blank counts: "A " passes, "A" and an empty ID fail.
bool IsValidUserID(const QString &aID) { return aID.size() == 2; }

} // namespace ManagerNG
