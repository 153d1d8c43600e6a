#include "qt/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>

namespace isdnta::qt {

// window_ is a QPointer, so it turns null when the window is destroyed and the application's name
// takes over.
QString QtDialogs::title() const {
    return window_ ? window_->windowTitle() : QApplication::applicationDisplayName();
}

QString QtDialogs::displayText(const std::string& text) {
    QString s = QString::fromStdString(text);
    // CR LF pairs must go first: replacing single CRs before them would turn one line break into
    // two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QStringList QtDialogs::nameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString given = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" is every name, as it was where these filters come from, not
        // only the names with a dot; a blank entry hides nothing either.
        QStringList patterns = given.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QStringLiteral("*.*"))
                p = QStringLiteral("*");
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        patterns.removeDuplicates();
        // Qt takes the patterns from the last parentheses of an entry, so a
        // description that names its own patterns loses them for ours.
        const QString own = QStringLiteral("(") + given + QStringLiteral(")");
        if (!given.isEmpty() && desc.endsWith(own))
            desc = desc.chopped(own.size()).trimmed();
        const QString suffix =
            QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
        out << (desc.isEmpty() ? suffix : desc + QLatin1Char(' ') + suffix);
    }
    return out;
}

void QtDialogs::message(DialogKind kind, const std::string& text) {
    QMessageBox box(kind == DialogKind::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    title(), displayText(text), QMessageBox::Ok, window_);
    // Without this Qt could take text containing tags for rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::ask(const std::string& text) {
    QMessageBox box(QMessageBox::Question, title(), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, window_);
    box.setTextFormat(Qt::PlainText);
    // Enter, Escape and closing the box all mean No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtDialogs::openFile(const OpenFileRequest& req) {
    QFileDialog dlg(window_, QString::fromStdString(req.title));
    // The model lookup further down needs Qt's own dialog.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(req.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1, and nameFilters() keeps one entry per pair, so index 2 is
        // filters[1]. An index out of range leaves the dialog's own choice.
        if (req.filterIndex >= 1 && req.filterIndex <= filters.size())
            dlg.selectNameFilter(filters[req.filterIndex - 1]);
    }
    if (!req.defaultExt.empty())
        dlg.setDefaultSuffix(QString::fromStdString(req.defaultExt));
    const QString name = QString::fromStdString(req.fileName);
    const QFileInfo named(name);
    if (named.fileName().contains(QLatin1Char('*')) ||
        named.fileName().contains(QLatin1Char('?'))) {
        // A wildcard name is a pattern, as in a Windows open dialog: it shows
        // in the name box and rules the list until the user picks a filter
        // entry.
        if (named.path() != QStringLiteral("."))
            dlg.setDirectory(named.absolutePath());
        dlg.selectFile(named.fileName());
        // This has to follow selectNameFilter(), which sets the model's filters itself and would
        // replace the wildcard.
        if (auto* model = dlg.findChild<QFileSystemModel*>())
            model->setNameFilters({named.fileName()});
    } else if (!name.isEmpty()) {
        dlg.selectFile(name);
    }
    // Cancelling gives nullopt, not an empty path.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
}

}  // namespace isdnta::qt
