// Parsing speed of the JSON reader on a configuration-like document of about
// 1 MB: nested objects, arrays of numbers, strings with escapes.
#include "engine/core/Log.h"
#include "engine/data/qV_JsonParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Appends items until the text reaches targetBytes, so it overshoots by at most one item before
// "]}" closes it.
std::string MakeDocument(size_t targetBytes) {
    std::string doc = "{\"items\": [";
    for (int i = 0; doc.size() < targetBytes; ++i) {
        if (i > 0) doc += ",\n";
        const std::string n = std::to_string(i);
        doc += "{\"id\": " + n + ", \"name\": \"item " + n +
               " \\u00e9\\\"quoted\\\"\", \"visible\": " + (i % 2 ? "true" : "false") + ", \"alpha\": 0." +
               std::to_string(i % 1000) + ", \"pos\": [" + std::to_string(i * 3 % 1024) + ", " +
               std::to_string(i * 7 % 768) + ", -1.25e2], \"big\": " + std::to_string(5000000000LL + i) +
               ", \"tags\": {\"layer\": \"front\", \"group\": " + std::to_string(i % 16) +
               ", \"none\": null}}";
    }
    doc += "]}";
    return doc;
}

void BM_JsonParse(benchmark::State& state) {
    const std::string doc = MakeDocument(1 << 20);
    SetLogSink(nullptr);
    for (auto _ : state) {
        // A fresh parser per iteration; a null root means the parse failed.
        qV_DataPtr root = qV_JsonParser().Parse(doc);
        if (!root) {
            state.SkipWithError("document did not parse");
            break;
        }
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    // The exact size, since the document overshoots its 1,048,576-byte target.
    state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

} // namespace
