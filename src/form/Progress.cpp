// The run's progress told to its listeners (form/Progress.h), and what a
// frontend without the window asks of the form instead of its controls.
#include "form/Form.h"

namespace isdnta {

const std::string& TForm1::statusLine() const {
    return Panel14.Text();
}

const std::string& TForm1::settingShown(int row) const {
    return controls.get(kSettingFields[row].control).Text();
}

std::pair<int, int> TForm1::clientSize() const {
    // Set at start from the design; the form's own size where it set one.
    return {state.FormWidth > 0 ? state.FormWidth : Form1.Width(),
            state.FormHeight > 0 ? state.FormHeight : Form1.Height()};
}

void TForm1::showStatus(std::string text) {
    if (text == Panel14.Text())
        return;
    Panel14.setText(std::move(text));
    tellProgress([this](ProgressListener& l) { l.status({Panel14.Text(), showingProgress_}); });
}

void TForm1::setErased(bool erased) {
    if (erased == erased_)
        return;
    erased_ = erased;
    tellProgress([erased](ProgressListener& l) { l.erased(erased); });
}

void TForm1::gaugeMoved(int from) {
    if (Progress.Value() == from)
        return;
    const progress::Line at{Progress.Value() + 1, Progress.Max() + 1};
    tellProgress([&at](ProgressListener& l) { l.line(at); });
}

void TForm1::tellOutcome() {
    tellProgress([this](ProgressListener& l) { l.outcome(runOutcome_); });
}

}  // namespace isdnta
