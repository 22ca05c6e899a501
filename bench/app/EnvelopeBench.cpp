// Cost of sealing and opening service envelopes: a configuration request, a
// report queue of 50 items (the file the reporter rewrites after every change)
// and a 1 MiB payload.

#include "service/Envelope.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds one JSON report object; i is spliced into both the url and the rid, so items in the same
// queue differ and grow by one character for each extra digit of i.
std::string ReportItem(int i)
{
    return "   {\n      \"content\" : {\n         \"cmdid\" : 2060,\n         \"result\" : {\n            \"code\" : 0,\n"
           "            \"url\" : \"http://127.0.0.1/files/pkg/model-" +
           std::to_string(i) +
           ".7z\"\n         },\n         \"rtime\" : \"2026-12-12 13:00:00\"\n      },\n      \"header\" : {\n"
           "         \"guid\" : \"0123456789abcdef0123456789abcdef\",\n         \"pid\" : \"seravon\",\n"
           "         \"supply\" : \"2000\"\n      },\n      \"rdate\" : \"2026-12-12\",\n      \"rid\" : "
           "\"0123456789abcdef0123456789abcdef1765544000000000" +
           std::to_string(i) + "\",\n      \"state\" : null,\n      \"trycount\" : 1\n   }";
}

// which 0 gives a short JSON object, 1 gives a JSON array of 50 items, and any other value gives
// items appended back to back with no brackets or separators until the string is at least 1 MiB.
std::string Payload(int which)
{
    if (which == 0)
        return "{\n   \"header\" : {\n      \"guid\" : \"0123456789abcdef0123456789abcdef\",\n      \"pid\" : "
               "\"seravon\"\n   }\n}\n";
    if (which == 1) {
        std::string queue = "[\n";
        for (int i = 0; i < 50; ++i)
            queue += ReportItem(i) + (i < 49 ? ",\n" : "\n");
        return queue + "]\n";
    }
    std::string big;
    // Stops once size reaches 1u << 20 (1,048,576) bytes; the last appended item overshoots, so
    // the payload is slightly larger.
    for (int i = 0; big.size() < (1u << 20); ++i)
        big += ReportItem(i);
    return big;
}

void BM_Seal(benchmark::State& state)
{
    // Built once before timing; only the loop below is measured.
    const std::string plain = Payload(static_cast<int>(state.range(0)));
    std::string body;
    for (auto _ : state) {
        service::SealEnvelope(plain, &body);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

void BM_Open(benchmark::State& state)
{
    const std::string plain = Payload(static_cast<int>(state.range(0)));
    std::string body;
    // Sealed once outside the loop, so the timed loop measures only opening a real sealed body of
    // the same payload.
    service::SealEnvelope(plain, &body);
    std::string back;
    for (auto _ : state) {
        service::OpenEnvelope(body, &back);
        benchmark::DoNotOptimize(back.data());
    }
    // Throughput is counted in plaintext bytes, not sealed-body bytes, so the figures line up with
    // BM_Seal.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

} // namespace

// 0: configuration request, 1: queue file of 50 reports, 2: 1 MiB.
BENCHMARK(BM_Seal)->Arg(0)->Arg(1)->Arg(2);
// Arguments 0, 1 and 2 select the three Payload cases.
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Arg(2);
