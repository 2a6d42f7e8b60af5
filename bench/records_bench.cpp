// Game records: reading the corpus records (decoded once), and writing them in each format.
//   build-x/marovan-bench --benchmark_filter=Records
// Corpus: ../shared/corpus/records/public beside the source tree, or MAROVAN_RECORDS_CORPUS.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/infowindow.h"
#include "records/recordfile.h"

namespace marovan {
namespace {

// One corpus record as UTF-8 text, with the format that its file kind gave.
struct CorpusText {
    std::string text;  // UTF-8
    RecordFormat format;
};

// The environment variable wins. Otherwise the path is built from this source file's compile-time
// location, two directories up.
std::filesystem::path CorpusDir() {
    if (const char* dir = std::getenv("MAROVAN_RECORDS_CORPUS")) return dir;
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "corpus" / "records" /
           "public";
}

// Every corpus record that reads, decoded once so that the benchmark measures the readers.
const std::vector<CorpusText>& Corpus() {
    // Built once on first use, because the static's initialisation runs the lambda a single time.
    static const std::vector<CorpusText> texts = [] {
        TheInfoWindow().SetOutputLevel(0);
        std::vector<CorpusText> out;
        std::error_code ec;
        // With the error-code overload, a missing or unreadable directory yields no entries, so
        // the list comes out empty and the benchmarks skip instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(CorpusDir(), ec)) {
            const auto kind = RecordKindFromPath(entry.path());
            if (!kind) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            CorpusText t{{}, kind->m_nFormat};
            auto rec = NewGameRecord();
            // Files that fail to decode or to read are dropped, so the read benchmark times only
            // records that read. The trial record itself is discarded.
            if (!DecodeRecordBytes(bytes.str(), *kind, t.text, nullptr)) continue;
            if (!ReadRecordText(t.text, t.format, *rec)) continue;
            out.push_back(std::move(t));
        }
        return out;
    }();
    return texts;
}

void RecordsReadCorpus(benchmark::State& state) {
    const auto& corpus = Corpus();
    if (corpus.empty()) {
        state.SkipWithError("no corpus records");
        return;
    }
    TheInfoWindow().SetOutputLevel(0);
    // One record is reused for every read, and its move count is taken right after each read.
    auto rec = NewGameRecord();
    int64_t moves = 0;
    for (auto _ : state) {
        for (const CorpusText& t : corpus) {
            benchmark::DoNotOptimize(ReadRecordText(t.text, t.format, *rec));
            moves += rec->m_Moves.Size();
        }
    }
    // Items are records read, and moves/s is the total of moves divided by the elapsed time.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    state.counters["records"] = static_cast<double>(corpus.size());
}
BENCHMARK(RecordsReadCorpus)->Unit(benchmark::kMillisecond);

// Writing the corpus records in one format (arg: 0 KIF, 1 KI2, 2 CSA).
void RecordsWriteCorpus(benchmark::State& state) {
    const auto& corpus = Corpus();
    if (corpus.empty()) {
        state.SkipWithError("no corpus records");
        return;
    }
    TheInfoWindow().SetOutputLevel(0);
    std::vector<std::unique_ptr<CGameRecord>> records;
    // The records are read once, outside the timed loop, so only the writing is measured.
    for (const CorpusText& t : corpus) {
        records.push_back(NewGameRecord());
        ReadRecordText(t.text, t.format, *records.back());
    }
    const auto format = static_cast<RecordFormat>(state.range(0));
    for (auto _ : state) {
        for (const auto& rec : records) benchmark::DoNotOptimize(WriteRecordText(*rec, format));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(RecordsWriteCorpus)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marovan
