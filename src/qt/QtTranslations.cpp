/*
 * Keeps at most one Qt translator installed, matching the Language box. follow() applies the
 * current item and registers an observer; each later change goes through setOfLanguageItem() to
 * apply(), which swaps translators only when the file differs. The observer reaches the object
 * through a shared pointer cell that the destructor nulls.
 */
#include "qt/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace isdnta::qt {

QtTranslations::QtTranslations(QString folder)
    : folder_(std::move(folder)), self_(std::make_shared<QtTranslations*>(this)) {}

QtTranslations::~QtTranslations() {
    *self_ = nullptr;
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
}

QString QtTranslations::defaultFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QStringList QtTranslations::qtNames(LangSet set) {
    switch (set) {
        case LangSet::English:
            // With no names to try, apply() finds no file and takes out the translator in use.
            return {};
        case LangSet::Spanish:
            return {QStringLiteral("es")};
        case LangSet::Norwegian:
            return {QStringLiteral("nb"), QStringLiteral("no"), QStringLiteral("nn")};
        case LangSet::Dutch:
            return {QStringLiteral("nl")};
        case LangSet::ChineseTraditional:
            return {QStringLiteral("zh_TW")};
        case LangSet::ChineseSimplified:
            return {QStringLiteral("zh_CN")};
    }
    return {};
}

LangSet QtTranslations::setOfLanguageItem(int index) {
    // The items as the Language box lists them.
    switch (index) {
        case 1:
            return LangSet::Spanish;
        case 2:
            return LangSet::ChineseTraditional;
        case 3:
            return LangSet::ChineseSimplified;
        case 4:
            return LangSet::Norwegian;
        case 5:
            return LangSet::Dutch;
        // Index 0, -1 for no selection, and whatever lies past the list.
        default:
            return LangSet::English;
    }
}

void QtTranslations::apply(LangSet set) {
    auto next = std::make_unique<QTranslator>();
    QString file;
    for (const QString& name : qtNames(set)) {
        const QString path = QDir(folder_).filePath(QStringLiteral("qtbase_") + name + ".qm");
        if (next->load(path)) {
            file = path;
            break;
        }
    }
    // Also true when both are empty: going from English to a set without a file changes nothing.
    if (file == installed_)
        return;
    // Qt does not own an installed translator, so it is taken out before it is destroyed, and
    // translator_ keeps the new one alive while in use.
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    installed_ = file;
    if (file.isEmpty())
        return;
    translator_ = std::move(next);
    QCoreApplication::installTranslator(translator_.get());
}

void QtTranslations::follow(Controls& controls) {
    Control& box = controls.get("Language");
    apply(setOfLanguageItem(box.ItemIndex()));
    // Captures a copy of the shared cell instead of this, so a change after destruction finds null
    // and does nothing. The box is held by reference and must outlive the observer's calls.
    controls.addObserver([self = self_, &box](const Control& c, Prop p) {
        if (*self && &c == &box && p == Prop::ItemIndex)
            (*self)->apply(setOfLanguageItem(c.ItemIndex()));
    });
}

}  // namespace isdnta::qt
