#include "app/kyt_application.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <clocale>
#include <exception>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

namespace kyt {

namespace {

// An icon whose picture is made when something first asks for it.
class PictureWhenAsked final : public QIconEngine {
public:
    explicit PictureWhenAsked(std::function<QIcon()> make) : fMake(std::move(make)) {}
    // As an icon of image files draws: its picture for the place, fitted into it. (The icon's
    // own paint would place it in the place again.)
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, Made().pixmap(rect.size(), ratio, mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Made().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Made().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Made().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Made().availableSizes(mode, state);
    }
    QString iconName() override { return Made().name(); }
    bool isNull() override { return fMake ? false : fMade.isNull(); }
    QString key() const override { return QStringLiteral("KytPictureWhenAsked"); }
    QIconEngine* clone() const override { return new PictureWhenAsked(*this); }

private:
    const QIcon& Made() {
        if (fMake)
            fMade = std::exchange(fMake, nullptr)();
        return fMade;
    }

    std::function<QIcon()> fMake;
    QIcon fMade;
};

// The platform's style, but hints show after a second's rest on a control, and the dialog
// buttons' pictures are made once.
class ProgramStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 1000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Every dialog's button box asks for the same few pictures, and each answer is an icon-theme
    // search plus three image files decoded: the same icon is handed out again instead.
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Every tool bar asks for its extension button's picture, two image files found and
        // decoded; the button shows only when the bar's buttons do not fit.
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            const QStyle* base = baseStyle();
            QStyleOption asked;
            if (option) {
                asked = *option;
                asked.styleObject = nullptr; // it may be gone by then
            } else {
                asked.direction = QGuiApplication::layoutDirection();
            }
            return QIcon(new PictureWhenAsked(
                [base, which, asked] { return base->standardIcon(which, &asked, nullptr); }));
        }
        if (option || !Shared(which))
            return QProxyStyle::standardIcon(which, option, widget);
        const auto key = std::make_tuple(int(which), int(QGuiApplication::layoutDirection()),
                                         QIcon::themeName());
        if (const auto found = fIcons.find(key); found != fIcons.end())
            return found->second;
        const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
        fIcons.emplace(key, icon);
        return icon;
    }

private:
    // The buttons' pictures depend on nothing but their kind, the direction and the theme.
    static bool Shared(StandardPixmap which) {
        switch (which) {
        case SP_DialogOkButton:
        case SP_DialogCancelButton:
        case SP_DialogHelpButton:
        case SP_DialogOpenButton:
        case SP_DialogSaveButton:
        case SP_DialogCloseButton:
        case SP_DialogApplyButton:
        case SP_DialogResetButton:
        case SP_DialogDiscardButton:
        case SP_DialogYesButton:
        case SP_DialogNoButton:
            return true;
        default:
            return false;
        }
    }

    mutable std::map<std::tuple<int, int, QString>, QIcon> fIcons;
};

// Hints stay 40 s once shown; a control that sets its own time keeps it.
constexpr int HintShowMs = 40000;

} // namespace

KytApplication::KytApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kyt"));
    // Number text is '.'-separated whatever the operator's locale says.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    setStyle(new ProgramStyle);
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
