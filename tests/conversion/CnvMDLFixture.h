#pragma once
// Conversion tests over the logger recording of tests/fixtures/mdl/project
// (see tests/mdl/MdlFixture.h): a private copy of it, German texts and the
// invariant number settings, an output folder, and the expected files
// below tests/fixtures/conversion/mdl/.

#include "conversion/KVCnvBaseMDL.h"
#include "tests/common/TestEnv.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace cnvmdl {

// The device file name of the recording.
QString DevName();
QByteArray ReadFile(const QString &path);
// Compares a result with tests/fixtures/conversion/mdl/<name>; with
// LIMNORO_WRITE_GOLDEN set to the source tree's tests/fixtures/conversion/mdl
// folder the expected file is written instead.
void ExpectGolden(const QByteArray &actual, const QString &name);

class RecordingMDLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh copy of the recording below `to` (ends with "/").
    void CopyProject(const QString &to);
    // Sets the common inputs of an engine for the copied recording.
    void Prepare(TKVCnvBaseMDL &cnv);

    limnoro::test::IsolatedHome home;
    int savedLang = 0;
    QString root, out;
    TKVTarget_MDLV2 target;
};

} // namespace cnvmdl
