// The emulator's knob words and its settings file. Knobs that parse are
// within their ranges; a refusal says why. A settings file that parses
// writes back to a file that parses to the same settings.
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "sim/Adapter.h"
#include "sim/SettingsFile.h"

using namespace isdnta::sim;
using isdnta::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    AdapterOptions o;
    std::string why;
    if (parseAdapterOptions(text, o, &why)) {
        require(o.replyDelay >= 0 && o.replyDelay <= 600000);
        require(o.chunkGap >= 0 && o.chunkGap <= 600000);
        require(o.baud >= 0 && o.baud <= 4000000);
        require(o.holdEvery >= 0 && o.holdMs >= 0 && o.holdMs <= 600000);
        require(o.vanishAfter >= -1 && o.vanishAfter <= 10000000);
        require(o.suspendAfter >= -1 && o.suspendAfter <= 10000000);
        require(o.chunk <= 10000000);
        require(o.late >= -1 && o.late <= 600000);
        require(o.repeat >= 0 && o.repeat <= 600000);
        for (const auto& begins : o.errorFor)
            require(begins.starts_with("AT"));
    } else {
        require(!why.empty());
    }

    AdapterSettings s;
    std::string error;
    if (parseSettingsFile(text, s, &error)) {
        AdapterSettings again;
        require(parseSettingsFile(formatSettingsFile(s), again, nullptr));
        require(again == s);
    } else {
        require(error.starts_with("line "));
    }
    return 0;
}
