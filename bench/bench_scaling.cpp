// How the cost per record grows with the recording: the text table engine
// and the probe graph's frame (all eight curves at 1920 pixels; first frame
// after opening and a repaint) over recordings of 100,000, 1,000,000 and
// 4,000,000 records. Each figure is the median over the rounds of a child
// process per size and kind, the children alternating. Goal: the cost per
// record stays flat (no step costs more than linear: each size's cost per
// record at most 1.5 x the smallest's).
//
//   bench_scaling [--rounds=N]
#include "bench/BenchChild.h"
#include "bench/BenchGraph.h"
#include "bench/BenchText.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr int kSizes[] = {100000, 1000000, 4000000};
constexpr int kPlotWidth = 1920;
constexpr double kFlatGoal = 1.5;

int gArgc = 1;
char gArg0[] = "bench_scaling";
char *gArgv[] = {gArg0, nullptr};

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv);
    std::vector<bench::Recording> recs;
    for (int n : kSizes)
        recs.push_back(bench::MakeRecording(dir.path() + QStringLiteral("/r%1/").arg(n), n, bench::WaveDigits));
    std::printf("text conversion and graph frame per record, %d rounds, children alternating\n", rounds);
    bench::PrintLoad();

    std::vector<std::unique_ptr<bench::Side>> text, graph;
    std::vector<bench::Side *> all;
    for (const bench::Recording &rec : recs) {
        const QString out = dir.path() + QStringLiteral("/out%1/").arg(rec.records);
        QDir().mkpath(out);
        text.push_back(std::make_unique<bench::Side>(
            bench::Side{"text " + std::to_string(rec.records), {}, {}, [&rec, out](bench::Measured &m) {
                            const auto t0 = std::chrono::steady_clock::now();
                            if (!bench::RunTextEngine(rec, out, out + "out.TXT"))
                                ::_exit(1);
                            m.seconds = bench::Since(t0);
                            QFile::remove(out + "out.TXT");
                        }}));
        graph.push_back(std::make_unique<bench::Side>(
            bench::Side{"graph " + std::to_string(rec.records), {}, {}, [&rec](bench::Measured &m) {
                            QApplication app(gArgc, gArgv);
                            bench::FrameAndRepaint(rec, kPlotWidth, m);
                        }}));
        all.push_back(text.back().get());
        all.push_back(graph.back().get());
    }
    bench::Alternate(all, rounds);

    std::printf("\nmedians of %d rounds, nanoseconds per record (and x the smallest recording's)\n", rounds);
    std::printf("%10s %22s %22s %22s\n", "records", "text conversion", "graph first frame", "graph repaint");
    bool flat = true;
    const double t0 = text[0]->MedianSeconds() / kSizes[0], f0 = graph[0]->MedianSeconds() / kSizes[0],
                 r0 = graph[0]->MedianSeconds2() / kSizes[0];
    for (size_t i = 0; i < recs.size(); ++i) {
        const double n = kSizes[i];
        const double t = text[i]->MedianSeconds() / n, f = graph[i]->MedianSeconds() / n,
                     r = graph[i]->MedianSeconds2() / n;
        std::printf("%10d %14.1f (%4.2f x) %14.1f (%4.2f x) %14.1f (%4.2f x)   peak %6.1f / %6.1f MiB%s\n", kSizes[i],
                    t * 1e9, t / t0, f * 1e9, f / f0, r * 1e9, r / r0, text[i]->PeakMiB(), graph[i]->PeakMiB(),
                    text[i]->Ok() && graph[i]->Ok() ? "" : "  (a run FAILED)");
        flat = flat && t / t0 <= kFlatGoal && f / f0 <= kFlatGoal && r / r0 <= kFlatGoal;
    }
    std::printf("cost per record flat (each at most %.1f x the smallest's): %s\n", kFlatGoal, flat ? "met" : "NOT met");
    if (!flat)
        bench::NotMet("cost per record flat");
    bench::PrintLoad();
    return bench::Finish();
}
