// FirmwareLook: what an upgrade makes of a firmware file before anything is
// sent: its lines as read once (the check and the transfer use this copy),
// or why not; and what the adapter would refuse in it, with the question
// to ask about it.
//
// How it works: readFirmware() reads the file once, checkFirmware() looks
// at its lines; the texts are the message entries of the language in
// effect, indexed as i18n/Messages.h numbers them.
//
// Interface:
//   lookAtFirmware(system, file, texts)   the lines, or why not, and the finding
//   fileProblemText(why, texts)           why a file was not read, in words
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/System.h"
#include "upgrade/FirmwareCheck.h"

namespace isdnta {

struct FirmwareLook {
    std::optional<std::vector<std::string>> lines;
    std::string why;  // a hint's text, maybe empty
    std::optional<FirmwareFinding> finding;
    std::string question;
};

FirmwareLook lookAtFirmware(const System& system, const std::string& file,
                            std::span<const std::string> texts);
std::string fileProblemText(const FileProblem& why, std::span<const std::string> texts);

}  // namespace isdnta
