/*
 * Routes each model property to the widget call that shows it, and turns raw mouse events into the
 * control's clicks. update() handles the shared properties itself and leaves the rest to show().
 * In the other direction, input() runs the user call first and resync() after it, so the widget is
 * redrawn from the model's result. eventFilter() acts only on the widget given to watchMouse().
 */
#include "views/ControlView.h"

#include "views/WindowFont.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

namespace isdnta::qt {

ControlView::ControlView(Control& control, QWidget* widget) : control_(control), widget_(widget) {
    widget_->setObjectName(QString::fromStdString(control.name()));
}

ControlView::~ControlView() = default;

void ControlView::update(Prop p) {
    switch (p) {
        case Prop::Visible:
            applyVisible();
            break;
        case Prop::Enabled:
            widget_->setEnabled(control_.Enabled());
            break;
        case Prop::Left:
        case Prop::Top:
        case Prop::Width:
        case Prop::Height:
            applyPlacement();
            break;
        case Prop::Hint:
        case Prop::Marked:
            applyMark();
            break;
        default:
            show(p);
            break;
    }
}

void ControlView::updateAll() {
    // Left stands for all four geometry properties, since applyPlacement() reads them together. It
    // follows Items and Text because subclasses fit those to the new size, and Visible comes last
    // so the widget appears already set up.
    for (Prop p : {Prop::Items, Prop::Text, Prop::ItemIndex, Prop::Min, Prop::Max, Prop::Value,
                   Prop::Hint, Prop::Marked, Prop::Enabled, Prop::Left, Prop::Visible})
        update(p);
}

void ControlView::show(Prop) {}

void ControlView::applyMark() {
    // A marked value stands out and its hint says why, whether or not the
    // control shows hints otherwise.
    const bool marked = control_.Marked();
    const bool tip = marked || control_.design().showHint;
    widget_->setToolTip(tip ? QString::fromStdString(control_.Hint()) : QString());
    // Scoped to the widget's own class, so its hint and children keep theirs.
    widget_->setStyleSheet(marked
                               ? QStringLiteral("%1 { background-color: #ffd8a8; }")
                                     .arg(QString::fromLatin1(widget_->metaObject()->className()))
                               : QString());
}

QRect ControlView::placement() const {
    return {control_.Left(), control_.Top(), control_.Width(), control_.Height()};
}

void ControlView::applyPlacement() {
    widget_->setGeometry(placement());
}

void ControlView::applyVisible() {
    widget_->setVisible(shown());
}

// resync() runs even if the model refused the input, as the widget may already show it. The view
// must still exist when userCall returns.
void ControlView::input(const std::function<void()>& userCall) {
    userCall();
    resync();
}

void ControlView::watchMouse(QWidget* target) {
    mouseTarget_ = target;
    target->installEventFilter(this);
}

namespace {

// The event as a left-button mouse event; only for a type checked to be one.
const QMouseEvent* leftButton(const QEvent* event) {
    const auto* me = static_cast<const QMouseEvent*>(event);
    return me->button() == Qt::LeftButton ? me : nullptr;
}

}  // namespace

bool ControlView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != mouseTarget_ || !mouseTarget_)
        return false;
    switch (event->type()) {
        case QEvent::Enter:
            // Chosen at each entry, so a click handler set or removed later still gets the right
            // cursor.
            mouseTarget_->setCursor(control_.onClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
            break;
        case QEvent::MouseButtonPress:
            // A new press clears the flag, so a double click whose release never arrived does not
            // swallow the next click.
            afterDoubleClick_ = false;
            break;
        case QEvent::MouseButtonRelease:
            // The release that ends a double click is not another click.
            if (std::exchange(afterDoubleClick_, false))
                break;
            // Letting go outside the widget cancels the click.
            if (const QMouseEvent* me = leftButton(event);
                me && mouseTarget_->rect().contains(me->position().toPoint()))
                input([this] { control_.userClick(); });
            break;
        // Qt sends press, release, double click, release: the first release calls userClick(),
        // this event userDblClick(), and the flag drops the last release.
        case QEvent::MouseButtonDblClick:
            if (leftButton(event)) {
                afterDoubleClick_ = true;
                input([this] { control_.userDblClick(); });
                // With a handler set the event stops here, so an edit field does not also select a
                // word; otherwise the widget gets it as usual.
                return control_.onDblClick != nullptr;
            }
            break;
        default:
            break;
    }
    return false;
}

void ControlView::applyFont(QWidget* w) const {
    const Font& f = control_.design().font;
    // A design font equal to the default leaves the widget its inherited font. If any part
    // differs, the pixel size is set as well.
    if (f.pixelSize == Font{}.pixelSize && !f.bold && f.family.empty() && f.color == 0)
        return;
    QFont font = w->font();
    font.setPixelSize(WindowFont::qtPixels(f.pixelSize));
    font.setBold(f.bold);
    if (!f.family.empty())
        font.setFamilies(QStringList{QString::fromStdString(f.family)} + font.families());
    w->setFont(font);
    if (f.color != 0) {
        QPalette pal = w->palette();
        const QColor c(QRgb(f.color));
        // Labels, buttons and edit fields draw their text with different palette roles, so all
        // three are set.
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::ButtonText, c);
        pal.setColor(QPalette::Text, c);
        w->setPalette(pal);
    }
}

}  // namespace isdnta::qt
