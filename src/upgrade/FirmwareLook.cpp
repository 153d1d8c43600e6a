#include "upgrade/FirmwareLook.h"

#include "i18n/Messages.h"
#include "upgrade/FirmwareFile.h"

namespace isdnta {

FirmwareLook lookAtFirmware(const System& system, const std::string& file,
                            std::span<const std::string> texts) {
    FirmwareLook look;
    FileProblem why;
    // Read whatever it is, so a folder or a device says why it is refused.
    if (!file.empty())
        look.lines = readFirmware(system, file, &why);
    if (!look.lines) {
        look.why = fileProblemText(why, texts);
        return look;
    }
    look.finding = checkFirmware(*look.lines);
    if (look.finding) {
        const int entry = msg::FindingFirst + static_cast<int>(look.finding->kind);
        look.question = formatEntry(texts[msg::Preflight], file.c_str(), look.finding->line,
                                    texts[static_cast<std::size_t>(entry)].c_str());
    }
    return look;
}

std::string fileProblemText(const FileProblem& why, std::span<const std::string> texts) {
    switch (why.kind) {
        case FileProblem::Kind::NotRegular:
            return texts[msg::FileNotRegular];
        case FileProblem::Kind::TooBig:
            return formatEntry(texts[msg::FileTooBig], static_cast<int>(kMaxReadFile >> 20));
        case FileProblem::Kind::Unreadable:
            return formatEntry(texts[msg::FileUnreadable], why.detail.c_str());
        case FileProblem::Kind::Empty:
            return texts[msg::FileEmpty];
        case FileProblem::Kind::None:
            break;
    }
    return {};
}

}  // namespace isdnta
