// The firmware transfer: a file sent line by line inside one runner step,
// blocking the main thread, with the gauge and the status line following.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/Form.h"
#include "upgrade/FirmwareFile.h"

namespace isdnta {

namespace {

constexpr Millis kLinePause = 4;
constexpr Millis kEndPause = 3000;
// A queue that has not moved for this long is stuck behind CTS for good.
constexpr Millis kStall = 10000;

// Message entries by transfer kind: 1 the upgrade file, 2 the init file.
int startEntry(int kind) {
    return kind == 2 ? 7 : 8;
}
int endEntry(int kind) {
    return kind == 2 ? 10 : 11;
}

}  // namespace

void TForm1::endTransfer(Transfer result) {
    Panel14.setText(state.Msg[result == Transfer::FileError ? 12 : 5]);
    // Unsent firmware must not trickle into the adapter later.
    Comm1.CommClose();
    stopRun();
}

TForm1::Transfer TForm1::sendLines(const std::string& path, int kind,
                                   const std::function<bool(const std::string&)>& sendLine) {
    Panel14.setText(state.Msg[startEntry(kind)]);
    const auto lines = readFirmware(system, path);
    if (!lines)
        return Transfer::FileError;
    const int n = static_cast<int>(lines->size());
    Progress.setMax(n - 1);
    for (int i = 0; i < n; ++i) {
        Progress.setValue(i);
        if (!sendLine((*lines)[static_cast<std::size_t>(i)]))
            return Transfer::Stalled;
        showTransferProgress(i + 1, n);
        Repaint();
    }
    return Transfer::Sent;
}

TForm1::Transfer TForm1::Send2File(const std::string& path, int kind) {
    Timer2.setEnabled(false);
    Comm1.setOnReceiveData("Comm1ReceiveClear", [this](const std::uint8_t* b, std::uint16_t n) {
        Comm1ReceiveClear(b, n);
    });
    const Transfer sent = sendLines(path, kind, [this](const std::string& line) {
        loop.sleep(kLinePause);
        writeBytes(line);
        Comm1.CommWrite("\r", 1);
        Comm1.CommPurgeRx();
        return true;
    });
    if (sent != Transfer::Sent)
        return sent;
    // The adapter's answer is judged after the pause: every line must have
    // left by then, also behind a slow line or CTS.
    if (!Comm1.CommWaitSent(kStall))
        return Transfer::Stalled;
    Panel14.setText(state.Msg[endEntry(kind)]);
    loop.sleep(kEndPause);
    Comm1.CommPurgeRx();
    return Transfer::Sent;
}

TForm1::Transfer TForm1::SendFile(const std::string& path, int kind) {
    const Transfer sent = sendLines(path, kind, [this](const std::string& line) {
        // At most one line in the driver at a time.
        if (!Comm1.CommWaitSent(kStall))
            return false;
        writeBytes(line);
        return true;
    });
    if (sent == Transfer::Sent)
        Panel14.setText(state.Msg[endEntry(kind)]);
    return sent;
}

void TForm1::showTransferProgress(int line, int count) {
    char text[128];
    std::snprintf(text, sizeof text, "%s ...%d/%d", state.Msg[9].c_str(), line, count);
    Panel14.setText(std::string(text).substr(0, 80));
}

}  // namespace isdnta
