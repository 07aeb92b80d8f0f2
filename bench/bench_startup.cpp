// Start-up of each program of the suite: the time from its start to its
// first painted window, against the plainest one-window Qt Widgets program
// started the same way in the same run. Every program starts offscreen with
// a private, empty home and settings folder (a first start), with the start
// probe plugin that reports the first painted window and ends the program
// there. A program whose main form is a main window (the one-window
// program's is one) is timed to that window's paint, so a dialog shown
// before it does not count; the hub starts with a project open (its
// settings name the active project, a known user). The
// programs alternate round by round; per program the figures of the rounds
// (min / median / max), its peak memory, the ratio to the one-window
// program in each round (min / median / max), the title of its first
// window, and the goal: at most 3 x in the median.
//
//   bench_startup [--rounds=N]   (default 5)
//   bench_startup --instructions  each program once under callgrind: the
//                                 instructions to its first painted window
//                                 (independent of the machine's load), no
//                                 timed rounds
#include "bench/BenchChild.h"
#include "bench/BenchHub.h"
#include "bench/BenchStart.h"

#include <QDir>

#include <cstdio>
#include <map>

namespace {

constexpr double kGoal = 3.0;
constexpr int kHubRecordings = 20;         // the project the hub opens
constexpr int kProfiledTimeoutMs = 600000; // a start under callgrind is some 50 x slower

// The instructions callgrind counted in aFile ("summary:" or "totals:"
// line); 0 when there is none.
long long CallgrindInstructions(const QString &aFile) {
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    long long n = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            n = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return n;
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    bool instructions = false;
    for (int i = 1; i < argc; ++i)
        instructions = instructions || std::string(argv[i]) == "--instructions";
    const QString bin = bench::ProgramFolder();
    struct Program {
        QString name, path;
        bool mainWindow = false; // timed to its painted main window; a dialog before it does not count
        bool hub = false;
        std::vector<bench::StartFigure> figures;
    };
    std::vector<Program> programs{
        {"one-window Qt Widgets program", bench::BenchFolder() + "/bench_one_window_program", true, false, {}}};
    // The programs and whether their main form is a QMainWindow.
    const std::pair<const char *, bool> suite[] = {{"LimnoroNG.ManagerNG", true},  {"LimnoroNG.Probe", true},
                                                   {"LimnoroNG.Viewer.KDL", true}, {"LimnoroNG.MultiV2", true},
                                                   {"LimnoroNG.Viewer.MDL", true}, {"LimnoroNG.Pellam", true},
                                                   {"LimnoroNG.Android", false},   {"LimnoroNG.DevManager", false},
                                                   {"LimnoroNG.Connect", false},   {"LimnoroNG.Calib", true}};
    for (const auto &[p, mainWindow] : suite) {
        const QString path = bin + QLatin1Char('/') + QLatin1String(p);
        if (QFileInfo(path).isExecutable())
            programs.push_back(
                {QLatin1String(p), path, mainWindow, QLatin1String(p) == QLatin1String("LimnoroNG.ManagerNG"), {}});
        else
            bench::Failed(std::string("no program ") + p);
    }
    auto home = [&](const Program &p) { return dir.path() + QStringLiteral("/home-") + QFileInfo(p.path).fileName(); };
    // The hub's project and settings, made once; the others start empty.
    const QString project = dir.path() + QStringLiteral("/project/");
    QDir().mkpath(project);
    bench::MakeHubProject(project, kHubRecordings);
    for (const Program &p : programs)
        if (p.hub && !bench::MakeHubSettings(home(p), project))
            bench::Failed("the hub's settings could not be written");
    auto start = [&](const Program &p, const QStringList &aWrapper = {}, int aTimeoutMs = 60000) {
        // A home of its own per program, empty at its first start.
        const QString h = home(p);
        QDir().mkpath(h + QStringLiteral("/config"));
        return bench::TimeToFirstWindow(
            p.path, {}, {{"HOME", QFile::encodeName(h)}, {"XDG_CONFIG_HOME", QFile::encodeName(h + "/config")}},
            p.mainWindow, aTimeoutMs, aWrapper);
    };
    if (instructions) {
        std::printf("instructions to the first painted window (callgrind), %zu programs, offscreen\n", programs.size());
        std::printf("%-32s %16s  %12s  %s\n", "program", "instructions", "x one-window", "first window");
        long long ref = 0;
        for (const Program &p : programs) {
            const QString out = dir.filePath(QStringLiteral("callgrind.") + QFileInfo(p.path).fileName());
            const bench::StartFigure f = start(p,
                                               {QStringLiteral("valgrind"), QStringLiteral("--tool=callgrind"),
                                                QStringLiteral("-q"), QStringLiteral("--callgrind-out-file=") + out},
                                               kProfiledTimeoutMs);
            const long long n = f.ok ? CallgrindInstructions(out) : 0;
            if (n <= 0) {
                bench::Failed(p.name.toStdString() + ": no count under callgrind (is valgrind installed?)");
                std::printf("%-32s %16s\n", p.name.toUtf8().constData(), "-");
                continue;
            }
            if (&p == &programs.front())
                ref = n;
            std::printf("%-32s %16lld  %12.2f  \"%s\"\n", p.name.toUtf8().constData(), n,
                        ref > 0 ? double(n) / double(ref) : 0.0, f.title.toUtf8().constData());
            std::fflush(stdout);
        }
        if (!bench::RunVerdict().failures.empty())
            return bench::Finish();
        std::printf("\nresult: counts only; the goal is judged on the timed rounds\n");
        return 0;
    }
    std::printf("time to the first painted window, %zu programs, %d rounds, programs alternating, offscreen\n",
                programs.size(), rounds);
    bench::PrintLoad();
    for (int r = 0; r < rounds; ++r)
        for (Program &p : programs) {
            p.figures.push_back(start(p));
            const bench::StartFigure &f = p.figures.back();
            std::printf("  round %d %-32s %8.4f s  peak %7.1f MiB%s\n", r + 1, p.name.toUtf8().constData(), f.seconds,
                        f.peakKiB / 1024.0, f.ok ? "" : "  (no window painted)");
            std::fflush(stdout);
        }
    std::printf("\n%-32s %27s  %10s  %27s  %s\n", "program", "seconds min / median / max", "peak MiB",
                "x one-window min / med / max", "first window");
    const Program &ref = programs.front();
    for (const Program &p : programs) {
        std::vector<double> t, ratio;
        long peak = 0;
        for (size_t i = 0; i < p.figures.size(); ++i) {
            if (!p.figures[i].ok) {
                bench::Failed(p.name.toStdString() + " painted no window in round " + std::to_string(i + 1));
                continue;
            }
            t.push_back(p.figures[i].seconds);
            peak = std::max(peak, p.figures[i].peakKiB);
            if (ref.figures[i].ok && ref.figures[i].seconds > 0)
                ratio.push_back(p.figures[i].seconds / ref.figures[i].seconds);
        }
        if (t.empty()) {
            std::printf("%-32s no window painted\n", p.name.toUtf8().constData());
            continue;
        }
        std::printf("%-32s %8.3f / %8.3f / %8.3f  %10.1f  %8.2f / %8.2f / %8.2f  \"%s\"\n", p.name.toUtf8().constData(),
                    *std::min_element(t.begin(), t.end()), bench::Median(t), *std::max_element(t.begin(), t.end()),
                    peak / 1024.0, ratio.empty() ? 0 : *std::min_element(ratio.begin(), ratio.end()),
                    bench::Median(ratio), ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end()),
                    p.figures.back().title.toUtf8().constData());
    }
    std::printf("\n");
    for (size_t k = 1; k < programs.size(); ++k) {
        const Program &p = programs[k];
        std::vector<double> ratio;
        for (size_t i = 0; i < p.figures.size(); ++i)
            if (p.figures[i].ok && ref.figures[i].ok && ref.figures[i].seconds > 0)
                ratio.push_back(p.figures[i].seconds / ref.figures[i].seconds);
        bench::PrintGoal((p.name.toStdString() + " / one-window program").c_str(), ratio, kGoal);
    }
    bench::PrintLoad();
    return bench::Finish();
}
