#include "app/kyt_application.h"

#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QWidget>

#include <clocale>
#include <exception>

namespace kyt {

namespace {

// Hints show after a second's rest on a control.
class HintTimingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 1000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Hints stay 40 s once shown; a control that sets its own time keeps it.
constexpr int HintShowMs = 40000;

} // namespace

KytApplication::KytApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kyt"));
    // Number text is '.'-separated whatever the operator's locale says.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    setStyle(new HintTimingStyle);
}

bool KytApplication::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::ToolTip && receiver->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(receiver);
        if (widget->toolTipDuration() < 0)
            widget->setToolTipDuration(HintShowMs);
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(error.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), applicationName(), QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace kyt
