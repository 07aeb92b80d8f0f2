// Every hub test starts as a user's first start would, whether CTest runs
// it in a process of its own or the whole test program runs at once: a home
// folder, settings hive and machine folder of its own, the language and the
// style sheet the process started with, and no dialog runner of another
// test left in place. What one test stores can no longer decide what the
// next one sees.

#include "programs/hub/Utility.h"

#include "base/KVLocalization.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FreshStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        if (!started_) {
            started_ = true;
            language_ = CachedLanguage;
            styleSheet_ = qApp->styleSheet();
        }
        // Made beside the process's own home, not inside it: paths a test
        // shows (a project below the temporary folder in a label) are as
        // long as in a process of its own.
        processTmp_ = qgetenv("TMPDIR");
        const QDir root = QFileInfo(QString::fromLocal8Bit(qgetenv("HOME"))).dir();
        qputenv("TMPDIR", QFile::encodeName(QFileInfo(root.absolutePath()).path()));
        home_ = std::make_unique<limnoro::test::IsolatedHome>();
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        ManagerNG::SetModalRunner({});
        ManagerNG::SetMessageRunner({});
        qApp->setStyleSheet(styleSheet_);
        CachedLanguage = language_;
        home_.reset();
        qputenv("TMPDIR", processTmp_);
    }

    bool started_ = false;
    int language_ = 0;
    QString styleSheet_;
    QByteArray processTmp_;
    std::unique_ptr<limnoro::test::IsolatedHome> home_;
};

// Registered before main runs, so it wraps every test of the program.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return true;
}();

} // namespace
