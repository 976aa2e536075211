#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace kyt {

// A titled group of radio buttons with one item chosen, reached by its index.
class TRadioGroup final : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;

signals:
    void ItemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
};

} // namespace kyt
