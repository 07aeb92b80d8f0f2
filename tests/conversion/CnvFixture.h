#pragma once
// The fixture recording of the conversion tests and what the tests need to
// run an engine over it.
//
// tests/fixtures/conversion/recording/ holds one probe recording as the
// project tree keeps it: L/L1234/AL123401.DEV, the data file
// L/L1234/01/DL123401.KDL and the log L/L1234/01/LL123401.LOG. The probe is a
// KVL10 #4660 with six sensors: level (recorded), temperature (recorded), pH
// (not recorded), conductivity (recorded, 20 C reference), 4..20 mA input
// (recorded) and a digital input (recorded; no format has a column for it).
// A datum (ONE 3.50 m, TWO 1.25 m), ROK 105.23 m and GOK 104.80 m are
// defined. The data hold six records, 90 s apart from 2024-03-12 10:15:00:
// a marker record, missing values and a record after the log's one datum
// section starts (at +150 s, datum 2.00 m, level over sensor 0.5 bar).

#include "base/KVCnvElem.h"
#include "device/KVFiles.h"
#include "device/KVSectionTOC.h"
#include "device/KVTarget.h"
#include "tests/common/TestEnv.h"

#include <QString>
#include <gtest/gtest.h>

namespace cnvfixture {

inline const char *const kDevName = "AL123401.DEV";
// Copies the fixture recording into `root` (a project folder ending with "/").
void CopyRecording(const QString &root);
// Writes the fixture recording below `root` (used once to make the
// checked-in files; see the disabled test that calls it).
void WriteRecording(const QString &root);
// Device time of the first record.
uint32_t FirstTime();
QByteArray ReadAll(const QString &path);
// Expected file below tests/fixtures/conversion/expected/.
QByteArray Expected(const QString &name);
// An element of a user format: a variable with its text and alternative.
TCnvElem Elem(int type, const QString &text = {}, const QString &alt = {});

// A test over a private copy of the fixture recording: German texts, the
// user's decimal separator as given, the recording below root, an output
// folder, and the datum sections read from its log.
class RecordingTest : public ::testing::Test {
protected:
    void PrepareRecording(QChar aDecimalSeparator);
    void TearDown() override;

    limnoro::test::IsolatedHome home;
    int saved = 0;
    QString root, out;
    TKVTarget target;
    TKVFileLOG log;
    TKVTOCSectionList sections;
};

} // namespace cnvfixture
