// Throughput of the receive path: a store and one comparison per byte, with
// nothing allocated per byte, whatever the delivery size.
#include <benchmark/benchmark.h>

#include <string>

#include "form/Form.h"
#include "platform/VirtualLoop.h"
#include "sim/SimPort.h"

namespace isdnta {
namespace {

struct NoDialogs : Dialogs {
    void message(DialogKind, const std::string&) override {}
    bool ask(const std::string&) override { return false; }
    std::optional<std::string> openFile(const OpenFileRequest&) override { return std::nullopt; }
};

struct Bench {
    Bench() : ports(loop), form(loop, ports, dialogs, system, {"AUTOOFF"}) { form.FormCreate(); }
    VirtualLoop loop;
    sim::SimPorts ports;
    NoDialogs dialogs;
    PosixSystem system;
    TForm1 form;
};

// Bytes that never complete the awaited text but keep starting it.
std::string block(std::size_t n) {
    std::string s;
    while (s.size() < n)
        s += "ready <Y/";
    s.resize(n);
    return s;
}

void SendingPhase(benchmark::State& st) {
    Bench b;
    b.form.WaitString("<Y/N>");
    const std::string data = block(static_cast<std::size_t>(st.range(0)));
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    for (auto _ : st)
        b.form.Comm1ReceiveClear(p, static_cast<std::uint16_t>(data.size()));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(SendingPhase)->Arg(16)->Arg(1024)->Arg(60000);

void DialoguePhase(benchmark::State& st) {
    Bench b;
    b.form.WaitString("OK");
    const std::string data = block(static_cast<std::size_t>(st.range(0)));
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    for (auto _ : st)
        b.form.Comm1ReceiveData(p, static_cast<std::uint16_t>(data.size()));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(DialoguePhase)->Arg(16)->Arg(200);

}  // namespace
}  // namespace isdnta
