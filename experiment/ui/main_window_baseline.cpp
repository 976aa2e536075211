// The main window's share of the baseline window: tbBaseline shows it, the setup frames list
// their units in it.
#include "experiment/ui/baseline_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"

#include <QPointer>
#include <QToolButton>

namespace kyt {

namespace {

// The setup frames' calls into the baseline window, while it exists.
class TBaselineUnits final : public QObject, public IBaselineUnits {
public:
    explicit TBaselineUnits(TFBaseline* window) : QObject(window), fWindow(window) {}
    void Add(TDLQPort& port) override {
        if (fWindow)
            fWindow->Logic().Add(port);
    }

private:
    QPointer<TFBaseline> fWindow;
};

} // namespace

void TFMain::SetBaselineWindow(TFBaseline* window) {
    Setup().SetBaselineUnits(new TBaselineUnits(window));
    QPointer<TFBaseline> guarded(window);
    if (auto* tbBaseline = findChild<QToolButton*>(QStringLiteral("tbBaseline")))
        connect(tbBaseline, &QToolButton::clicked, this, [this, guarded] {
            if (guarded)
                guarded->ShowCentred(this);
        });
}

} // namespace kyt
