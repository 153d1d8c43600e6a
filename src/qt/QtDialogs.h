// QtDialogs: the form's message and open-file dialogs as Qt dialogs.
//
// How it works: message() shows a modal QMessageBox (critical icon for
// errors, warning icon for warnings) with one OK button, titled with the
// window's title; the text is shown whole as plain text, a lone CR breaking
// the line as it would in the original dialog. openFile() shows Qt's own
// (non-native) file dialog with the form's "Desc|pattern|..." filter turned
// into Qt name filters, a blank entry and "*.*" matching every file (with or
// without a dot, as on the system the filters come from); a file name with
// a wildcard ("*.abs", or a folder and one) stands in the name box and rules
// the list until the user picks a filter entry. Both run a nested event
// loop, so timers and received data are still handled while they are open.
//
// Interface:
//   setWindow(w)                  the dialogs' parent and title source
//   message(kind, text)           Dialogs
//   ask(text)                     Dialogs: Yes and No, No the default
//   openFile(request)             Dialogs
//   displayText(text)             the message as shown
//   nameFilters(filter)           Qt name filters for a form filter
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/Dialogs.h"

namespace isdnta::qt {

class QtDialogs : public Dialogs {
  public:
    void setWindow(QWidget* window) { window_ = window; }

    void message(DialogKind kind, const std::string& text) override;
    bool ask(const std::string& text) override;
    std::optional<std::string> openFile(const OpenFileRequest& req) override;

    static QString displayText(const std::string& text);
    static QStringList nameFilters(const std::string& filter);

  private:
    QString title() const;
    QPointer<QWidget> window_;
};

}  // namespace isdnta::qt
