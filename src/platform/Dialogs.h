// Dialogs: the modal message dialog and the open-file dialog.
//
// How it works: both calls return only when the user has answered; the Qt
// frontend runs a nested loop meanwhile (timers and received data are still
// handled there), tests answer at once or after some virtual time.
#pragma once

#include <optional>
#include <string>

namespace isdnta {

enum class DialogKind { Error, Warning, Question };

struct OpenFileRequest {
    std::string filter;   // "Description|pattern|Description|pattern..."
    int filterIndex = 1;  // counts the filter's entries from 1
    std::string fileName;
    std::string title;
    std::string defaultExt;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // One OK button; returns when the user has pressed it.
    virtual void message(DialogKind kind, const std::string& text) = 0;
    // A question with Yes and No, No the default button; true for Yes.
    // Closing the box answers No.
    virtual bool ask(const std::string& text) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> openFile(const OpenFileRequest& req) = 0;
};

}  // namespace isdnta
