// QtTranslations: Qt's own texts in the window's language set: the Yes and
// No of a question, the OK of a message box, the file dialog's buttons and
// labels, a field's context menu.
//
// How it works: Qt ships them as qtbase_<name>.qm in its translations folder
// (on Debian the qt6-translations-l10n package). follow() watches the form's
// Language box: the set in effect is the one of the box's item, English when
// none is selected, as the form applies it; at each change of the item the
// set's file is loaded and installed in place of the one before, so a box
// opened after the switch speaks the set's language. English needs no file.
// Qt has no Bokmål file; the Norwegian set takes Nynorsk's, whose Yes, No,
// OK and Cancel are Bokmål's too. A file that is not there leaves Qt's
// English texts.
//
// Interface:
//   QtTranslations(folder)   folder: where the .qm files are (default: Qt's)
//   follow(controls)         watch the Language box from now on
//   apply(set)               install the set's translation now
//   installed()              the file in use, empty for none
//   qtNames(set)             the names tried for a set, best first
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "i18n/Messages.h"
#include "platform/Controls.h"

namespace isdnta::qt {

class QtTranslations {
  public:
    explicit QtTranslations(QString folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    void follow(Controls& controls);
    void apply(LangSet set);
    const QString& installed() const { return installed_; }

    static QString defaultFolder();
    static QStringList qtNames(LangSet set);
    // The set of the Language box's item (index -1: none selected).
    static LangSet setOfLanguageItem(int index);

  private:
    QString folder_;
    std::unique_ptr<QTranslator> translator_;
    QString installed_;
    // Cleared when this goes: the registry keeps its observers.
    std::shared_ptr<QtTranslations*> self_;
};

}  // namespace isdnta::qt
