// The emulated adapter's AT interpreter: fuzzed knobs (when they parse), then
// fuzzed bytes in fuzzed pieces, commands, settings writes and S-records
// among them. A forecast taken at a fuzzed moment must answer exactly as the
// adapter does from then on, as the transports rely on it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Require.h"
#include "sim/Adapter.h"

using namespace isdnta::sim;
using isdnta::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    AdapterOptions opts;
    if (!parseAdapterOptions(in.ConsumeRandomLengthString(60), opts, nullptr))
        opts = {};
    Adapter a(opts);
    std::optional<Adapter> ahead;
    while (in.remaining_bytes() > 0) {
        if (!ahead && in.ConsumeIntegralInRange<int>(0, 7) == 0)
            ahead = a.forecast();
        const std::string bytes = in.ConsumeRandomLengthString(600);
        // A step that mutes it still echoes what came before its CR.
        const bool quiet =
            a.vanished() || a.muted() || a.options().mode == AdapterOptions::Mode::Silent;
        const std::string reply = a.receive(bytes);
        if (ahead) {
            require(ahead->receive(bytes) == reply);
            require(ahead->vanished() == a.vanished() && ahead->muted() == a.muted());
            require(ahead->firmwareLines() == a.firmwareLines());
        }
        if (quiet)
            require(reply.empty());
    }
    const auto& image = a.image();
    if (!image.empty() && image.rbegin()->first - image.begin()->first < (1u << 20))
        require(a.flatImage().size() == image.rbegin()->first - image.begin()->first + 1);
    return 0;
}
