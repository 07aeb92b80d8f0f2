// Start-up of each program of the suite: the time from its start to its
// first shown window (whatever window that is: the main window, or a dialog
// it shows first), against the plainest one-window Qt Widgets program
// started the same way in the same run. Every program starts offscreen with
// a private, empty home and settings folder (a first start), with the start
// probe plugin that reports the first shown window and ends the program
// there. The programs alternate round by round; per program the figures of
// the rounds (min / median / max), its peak memory, the ratio to the
// one-window program in each round, and the title of its first window.
//
//   bench_startup [--rounds=N]   (default 5)
#include "bench/BenchChild.h"
#include "bench/BenchStart.h"

#include <QDir>

#include <cstdio>
#include <map>

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    const QString bin = bench::ProgramFolder();
    struct Program {
        QString name, path;
        std::vector<bench::StartFigure> figures;
    };
    std::vector<Program> programs{{"one-window Qt Widgets program", bench::BenchFolder() + "/bench_one_window_program", {}}};
    for (const char *p : {"LimnoroNG.ManagerNG", "LimnoroNG.Probe", "LimnoroNG.Viewer.KDL", "LimnoroNG.MultiV2",
                          "LimnoroNG.Viewer.MDL", "LimnoroNG.Pellam", "LimnoroNG.Android", "LimnoroNG.DevManager",
                          "LimnoroNG.Connect", "LimnoroNG.Calib"}) {
        const QString path = bin + QLatin1Char('/') + QLatin1String(p);
        if (QFileInfo(path).isExecutable())
            programs.push_back({QLatin1String(p), path, {}});
    }
    std::printf("time to the first shown window, %zu programs, %d rounds, programs alternating, offscreen\n",
                programs.size(), rounds);
    bench::PrintLoad();
    for (int r = 0; r < rounds; ++r)
        for (Program &p : programs) {
            // A home of its own per program, empty at its first start.
            const QString home = dir.path() + QStringLiteral("/home-") + QFileInfo(p.path).fileName();
            QDir().mkpath(home + QStringLiteral("/config"));
            p.figures.push_back(bench::TimeToFirstWindow(
                p.path, {}, {{"HOME", QFile::encodeName(home)}, {"XDG_CONFIG_HOME", QFile::encodeName(home + "/config")}}));
            const bench::StartFigure &f = p.figures.back();
            std::printf("  round %d %-32s %8.4f s  peak %7.1f MiB%s\n", r + 1, p.name.toUtf8().constData(), f.seconds,
                        f.peakKiB / 1024.0, f.ok ? "" : "  (no window shown)");
            std::fflush(stdout);
        }
    std::printf("\n%-32s %27s  %10s  %27s  %s\n", "program", "seconds min / median / max", "peak MiB",
                "x one-window min / med / max", "first window");
    const Program &ref = programs.front();
    for (const Program &p : programs) {
        std::vector<double> t, ratio;
        long peak = 0;
        for (size_t i = 0; i < p.figures.size(); ++i) {
            if (!p.figures[i].ok)
                continue;
            t.push_back(p.figures[i].seconds);
            peak = std::max(peak, p.figures[i].peakKiB);
            if (ref.figures[i].ok && ref.figures[i].seconds > 0)
                ratio.push_back(p.figures[i].seconds / ref.figures[i].seconds);
        }
        if (t.empty()) {
            std::printf("%-32s no window shown\n", p.name.toUtf8().constData());
            continue;
        }
        std::printf("%-32s %8.3f / %8.3f / %8.3f  %10.1f  %8.2f / %8.2f / %8.2f  \"%s\"\n", p.name.toUtf8().constData(),
                    *std::min_element(t.begin(), t.end()), bench::Median(t), *std::max_element(t.begin(), t.end()),
                    peak / 1024.0, ratio.empty() ? 0 : *std::min_element(ratio.begin(), ratio.end()),
                    bench::Median(ratio), ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end()),
                    p.figures.back().title.toUtf8().constData());
    }
    bench::PrintLoad();
    return 0;
}
