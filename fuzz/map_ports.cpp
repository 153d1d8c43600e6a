// The port mapping with fuzzed ISDNTA_COM1..8 values and settings-file values
// (each unset, empty or a fuzzed text, often "sim," and knobs) and a fuzzed
// list of the machine's devices, some with by-id names. Every port maps as its
// value says (the environment's over the file's), an emulated port only with
// knobs within their ranges, a bad knob is an error naming its variable or
// the file, and no device goes to two ports by the fallback.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Require.h"
#include "ports/QtPorts.h"

using namespace isdnta;
using namespace isdnta::qt;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto value = [&]() -> std::optional<std::string> {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 1:
                return "";
            case 2:
                return "sim," + in.ConsumeRandomLengthString(80);
            case 3:
                return in.ConsumeRandomLengthString(80);
            default:
                return std::nullopt;  // unset
        }
    };
    std::array<std::optional<std::string>, kPortCount + 1> env;
    UserSettings file;
    file.file = "/home/t/.config/isdnta/isdnta.conf";
    for (int n = 1; n <= kPortCount; ++n) {
        env[n] = value();
        if (auto v = value())
            file.ports[n] = *v;
    }
    std::vector<SerialDevice> devices;
    while (in.remaining_bytes() > 0 && devices.size() < 12) {
        std::string path = in.ConsumeBool() ? "/dev/ttyUSB" + in.ConsumeRandomLengthString(8)
                                            : in.ConsumeRandomLengthString(20);
        devices.push_back({path, in.ConsumeBool() ? "/dev/serial/by-id/usb-" + path : ""});
    }

    int lookups = 0;
    const PortMap m = mapPorts(
        [&](const std::string& name) -> std::optional<std::string> {
            ++lookups;
            require(name.starts_with("ISDNTA_COM") && name.size() == 11);
            return env[static_cast<std::size_t>(name[10] - '0')];
        },
        file, [&] { return devices; });
    require(lookups == kPortCount);

    const auto ordered = orderDevices(devices);
    std::set<std::string> fallback;
    for (const auto& [n, t] : m.ports) {
        require(n >= 1 && n <= kPortCount);
        std::optional<std::string> v = env[static_cast<std::size_t>(n)];
        if (!v && file.ports.count(n))
            v = file.ports.at(n);
        require(!v || !v->empty());
        if (t.kind == PortTarget::Kind::Sim) {
            require(v && (*v == "sim" || v->starts_with("sim,")));
            const auto& k = t.knobs;
            require(k.replyDelay >= 0 && k.replyDelay <= 600000);
            require(k.chunkGap >= 0 && k.chunkGap <= 600000);
            require(k.baud >= 0 && k.holdEvery >= 0 && k.holdMs >= 0 && k.vanishAfter >= -1);
        } else if (v) {
            require(t.device == *v);
        } else {
            const std::string& device = t.device;
            require(std::find_if(ordered.begin(), ordered.end(), [&](const SerialDevice& d) {
                        return device == (d.stableName.empty() ? d.path : d.stableName);
                    }) != ordered.end());
            require(fallback.insert(t.device).second);
        }
    }
    for (const auto& e : m.errors)
        require(e.starts_with("ISDNTA_COM") || e.starts_with(file.file + ": [ports] COM"));
    return 0;
}
