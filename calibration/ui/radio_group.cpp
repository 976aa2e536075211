/*
 * Wraps a QButtonGroup in a titled box, with each button's id equal to its position in items, so
 * reading, setting and the change signal all use that index.
 */
#include "calibration/ui/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kyt {

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("Item%1").arg(i));
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
    // The first item starts checked, so ItemIndex is not -1 for a non-empty list.
    if (!items.isEmpty())
        buttons_->button(0)->setChecked(true);
    // idToggled fires for the button that is unchecked as well; only the checked one emits.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit ItemIndexChanged(id);
    });
}

int TRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

// An index with no button is ignored.
void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}

int TRadioGroup::Count() const {
    return int(buttons_->buttons().size());
}

} // namespace kyt
