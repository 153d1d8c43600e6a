// The receive path: the form's two receive handlers, the matcher and the
// reply-line search, fed fuzzed deliveries in any order with WaitString,
// SearchVer, SearchString and ClearBuffer between them.
//
// Checked beyond "no crash": the awaited text is met exactly when it occurred
// in the bytes received since WaitString, the match position stays within the
// text, the log stays bounded, and SearchVer leaves at most 80 characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "form/Form.h"
#include "support/Rig.h"

using namespace isdnta;

namespace {

constexpr std::size_t kLogLimit = 1000;
constexpr std::size_t kTextLimit = 80;

void require(bool ok) {
    if (!ok)
        std::abort();
}

// One form for the whole run (building one is the costly part); each input
// starts it from an empty log and receive buffer.
struct Harness {
    Harness() : ports(loop), dialogs(loop), form(loop, ports, dialogs, system, {"AUTOOFF"}) {
        form.FormCreate();
    }
    // An empty log, or one near its limit (so that short inputs reach the
    // trimming): with whole lines, with a line still on its way, or with
    // text someone else wrote.
    void reset(int log) {
        form.Memo1.setText("");
        form.WaitString("");
        static const std::string lines = [] {
            std::string s;
            while (s.size() < 960)
                s += "ATI3\r\r\nISDN TA V2.23\r\n\r\nOK\r\n";
            return s;
        }();
        const auto* b = reinterpret_cast<const std::uint8_t*>(lines.data());
        if (log == 1)
            form.Comm1ReceiveData(b, static_cast<std::uint16_t>(lines.size()));
        else if (log == 2)
            form.Comm1ReceiveData(b, static_cast<std::uint16_t>(lines.size() - 5));
        else if (log == 3)
            form.Memo1.setText(lines);
        std::fill(form.state.RxText.begin(), form.state.RxText.end(), '\0');
        form.state.RxPos = 0;
    }
    VirtualLoop loop;
    sim::SimPorts ports;
    test::FakeDialogs dialogs;
    test::FakeSystem system;
    TForm1 form;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    FuzzedDataProvider in(data, size);
    h.reset(in.ConsumeIntegralInRange<int>(0, 3));
    TForm1& f = h.form;
    std::string awaited;  // as the matcher sees it
    std::string stream;   // the latest bytes received since WaitString
    bool seen = false;    // the awaited text occurred in them
    // A search reads the whole log or receive buffer: a few per input are
    // enough, and keep one input from costing as much as thousands.
    int searches = 4;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                awaited = in.ConsumeRandomLengthString(100);
                f.WaitString(awaited);
                awaited = awaited.substr(0, kTextLimit);
                stream.clear();
                seen = false;
                break;
            case 1:
            case 2: {
                const bool logged = in.ConsumeBool();
                const std::string block = in.ConsumeRandomLengthString(600);
                const auto* b = reinterpret_cast<const std::uint8_t*>(block.data());
                const auto n = static_cast<std::uint16_t>(block.size());
                const std::size_t before = f.Memo1.Text().size();
                if (logged)
                    f.Comm1ReceiveData(b, n);
                else
                    f.Comm1ReceiveClear(b, n);
                if (logged)
                    require(f.Memo1.Text().size() <= std::max(before, kLogLimit) + 2 + n);
                else
                    require(f.Memo1.Text().size() == before);
                // Only the last bytes of earlier deliveries can start an occurrence.
                stream += block;
                seen = seen || (!awaited.empty() && stream.find(awaited) != std::string::npos);
                if (stream.size() > awaited.size())
                    stream.erase(0, stream.size() - awaited.size());
                require((f.state.ExpectMet == 1) == seen);
                break;
            }
            case 3: {
                if (searches-- <= 0)
                    break;
                const int start = in.ConsumeIntegralInRange<int>(-2, 40);
                f.SearchVer(start, in.ConsumeRandomLengthString(20));
                require(f.RxView().size() <= kTextLimit);
                break;
            }
            case 4:
                if (searches-- > 0)
                    (void)f.SearchString(in.ConsumeRandomLengthString(100));
                break;
            case 5:
                f.ClearBuffer();
                break;
        }
        require(f.state.ExpectPos >= 0 &&
                f.state.ExpectPos <= static_cast<int>(f.state.ExpectText.size()));
        require(f.state.RxPos >= 0 && f.state.RxPos <= FormState::kRxLimit);
    }
    return 0;
}
