// Rig: the form in virtual time against emulated ports, for scenario tests.
//
// How it works: a VirtualLoop drives the form; SimPorts holds the emulated
// devices (a test may put a provider of its own in front of them); dialogs are answered at once and
// recorded with their time; every port event and control change is recorded with its virtual time,
// so tests can assert what happened when, to the millisecond.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "form/Form.h"
#include "platform/VirtualLoop.h"
#include "sim/SimPort.h"

namespace isdnta::test {

struct FakeDialogs : Dialogs {
    struct Shown {
        DialogKind kind;
        std::string text;
        Millis at;
    };
    explicit FakeDialogs(VirtualLoop& l) : loop(l) {}
    void message(DialogKind kind, const std::string& text) override {
        shown.push_back({kind, text, loop.now()});
        if (onShow)
            onShow();
    }
    // Recorded as a Question; answered from `answers` in turn, then No.
    bool ask(const std::string& text) override {
        shown.push_back({DialogKind::Question, text, loop.now()});
        if (onShow)
            onShow();
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.erase(answers.begin());
        return yes;
    }
    std::optional<std::string> openFile(const OpenFileRequest& req) override {
        requests.push_back(req);
        auto a = answer;
        return a;
    }
    VirtualLoop& loop;
    std::vector<Shown> shown;
    std::vector<OpenFileRequest> requests;
    std::optional<std::string> answer;
    std::vector<bool> answers;     // for ask(): true Yes, false No
    std::function<void()> onShow;  // runs while the box is up
};

struct FakeSystem : System {
    bool fileExists(const std::string& p) const override { return files.count(p) > 0; }
    std::optional<std::string> readFile(const std::string& p,
                                        FileProblem* why = nullptr) const override {
        ++reads;
        if (!files.count(p) || unreadable.count(p)) {
            if (why)
                *why = {FileProblem::Kind::Unreadable, "No such file or directory"};
            return std::nullopt;
        }
        return contents.count(p) ? contents.at(p) : std::string();
    }
    std::uint16_t userDefaultLangID() const override { return langId; }
    // A file to be sent: it exists and holds these bytes.
    void put(const std::string& p, std::string bytes) {
        files.insert(p);
        contents[p] = std::move(bytes);
    }
    std::set<std::string> files;
    std::set<std::string> unreadable;  // exist, but reading them fails
    mutable int reads = 0;
    std::map<std::string, std::string> contents;
    std::uint16_t langId = 0x0409;
};

struct PortRecord {
    Millis at;
    PortEvent event;
    int port;
    std::string bytes;
};

struct ChangeRecord {
    Millis at;
    std::string control;
    std::string prop;
    std::string text;  // text or caption, when prop is Text/Caption
};

class Rig {
  public:
    Rig() : ports(loop), dialogs(loop) {}
    // The form first: closing its port still reports to the logs below.
    ~Rig() { form.reset(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    TForm1& start(std::vector<std::string> args = {}) {
        form = std::make_unique<TForm1>(loop, *provider, dialogs, system, std::move(args));
        form->Comm1.addObserver([this](PortEvent e, int p, std::string_view b) {
            portLog.push_back({loop.now(), e, p, std::string(b)});
        });
        form->controls.addObserver([this](const Control& c, Prop p) {
            changes.push_back({loop.now(), c.name(), propName(c.kind(), p),
                               p == Prop::Text ? c.Text() : std::string()});
        });
        form->FormCreate();
        return *form;
    }

    // The window after its start-up scan, `file` in its field and COM3
    // chosen, the scan's boxes forgotten: ready for the Upgrade click.
    TForm1& readyToUpgrade(const std::string& file) {
        TForm1& f = start({"AUTOOFF"});
        loop.runFor(1000);
        dialogs.shown.clear();
        f.Edit1.setText(file);
        f.ComPort.setText("COM3");
        return f;
    }

    // From an Upgrade click until the upgrade's own steps start (the
    // settings read before them is over and Timer1 carries SendCMD), or the
    // run has stopped: the time then, where the steps' schedule counts from.
    Millis runUntilUpgradeSteps() {
        loop.runUntil(
            [&] { return form->Timer1.HandlerName() == "SendCMD" || !form->upgradeRunning(); });
        return loop.now();
    }
    // Leaves out of the records what happened before `t`, and on the port
    // what came at `t` before its last open (the end of a read before it).
    void forgetBefore(Millis t) {
        std::erase_if(changes, [&](const ChangeRecord& r) { return r.at < t; });
        auto open = std::find_if(portLog.rbegin(), portLog.rend(), [&](const PortRecord& r) {
            return r.at == t && r.event == PortEvent::Open;
        });
        const auto kept = open == portLog.rend() ? portLog.begin() : std::prev(open.base());
        portLog.erase(portLog.begin(), kept);
        std::erase_if(portLog, [&](const PortRecord& r) { return r.at < t; });
    }

    // Port events of one kind, optionally on one port.
    std::vector<PortRecord> events(PortEvent e, int port = 0) const {
        std::vector<PortRecord> out;
        for (const auto& r : portLog)
            if (r.event == e && (port == 0 || r.port == port))
                out.push_back(r);
        return out;
    }
    // Texts a control was given, in order, with their times.
    std::vector<ChangeRecord> texts(const std::string& control) const {
        std::vector<ChangeRecord> out;
        for (const auto& r : changes)
            if (r.control == control && (r.prop == "Text" || r.prop == "Caption"))
                out.push_back(r);
        return out;
    }

    VirtualLoop loop;
    sim::SimPorts ports;
    PortProvider* provider = &ports;  // what the form opens; a test may put another in front
    FakeDialogs dialogs;
    FakeSystem system;
    std::unique_ptr<TForm1> form;
    std::vector<PortRecord> portLog;
    std::vector<ChangeRecord> changes;
};

}  // namespace isdnta::test
