/*
 * Finds texts and controls that do not fit in a window. Walk records the root and the window's
 * name, then sends the root and each visible descendant that is neither under a window of its own
 * nor part of a composite control to Check. Check tests the widget's place in its parent, then a
 * control's minimum size, then measures its text by kind against the room the style gives. Item
 * views go on to CheckItems, which measures header sections and cells. Each finding goes through
 * Report into offenders_, which gathers across every Walk on the same object.
 */
#include "tests/app/text_fit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace kyt::test {

namespace {

// A caption as drawn: "&&" is one ampersand, a single '&' marks the shortcut and takes no room.
QString Drawn(QString text) {
    // The pair is swapped for a placeholder first so that removing single '&' leaves it whole:
    // "Save && &Quit" becomes "Save & Quit".
    text.replace(QLatin1String("&&"), QChar(1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

// Gives the widest line of the drawn caption, so a two-line caption needs only its longer line; an
// empty text gives 0.
int TextWidth(const QFontMetrics& metrics, const QString& text) {
    int width = 0;
    // A line's trailing blanks take no room.
    for (QString line : Drawn(text).split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    return width;
}

// Widgets that a composite control makes and places itself.
bool InsideComposite(const QWidget* widget) {
    // The search stops at the first window, so controls inside a popup are not tied to whatever
    // holds that popup; scroll bars are skipped wherever they sit.
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractItemView*>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return qobject_cast<const QScrollBar*>(widget) != nullptr;
}

// Names from the widget up to `root`, outermost first, at most three; "qt_" names are skipped and
// an unnamed widget itself shows its class name, so a nameless QLabel in "Panel" in "Page" gives
// "Page/Panel/QLabel".
QString ObjectPath(const QWidget* widget, const QWidget* root) {
    QStringList names;
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            names.prepend(w->objectName());
            if (names.size() == 3)
                break;
        } else if (w == widget) {
            names.prepend(QString::fromLatin1(w->metaObject()->className()));
        }
    }
    return names.join(QLatin1Char('/'));
}

// Line breaks become spaces so each finding stays on one line.
QString Quoted(const QString& text) {
    return QLatin1Char('"') + Drawn(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
           QLatin1Char('"');
}

} // namespace

// root_ and window_ must be set before Check, because Report reads them; findChildren returns
// every descendant, not only direct children.
void TextFitCheck::Walk(QWidget* root, const QString& window) {
    root_ = root;
    window_ = window;
    Check(root);
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* widget : all) {
        // Windows of their own are walked on their own.
        bool ownWindow = false;
        // True once any widget between this one and `root` is a window, so a nested dialog's
        // widgets are left for their own Walk.
        for (QWidget* w = widget; w && w != root; w = w->parentWidget())
            ownWindow = ownWindow || w->isWindow();
        // isVisibleTo judges visibility relative to `root`, so a hidden page's widgets are skipped
        // even while the whole window is still unshown.
        if (!ownWindow && widget->isVisibleTo(root) && !InsideComposite(widget))
            Check(widget);
    }
}

void TextFitCheck::Report(QWidget* widget, const QString& what) {
    offenders_ << window_ + QLatin1String(": ") + ObjectPath(widget, root_) + QLatin1String(": ") +
                      what;
}

// `needs` turns each text measurement into a report when the width it needs exceeds the room it
// has.
void TextFitCheck::Check(QWidget* widget) {
    if (widget != root_)
        CheckPlacement(widget);
    const QFontMetrics metrics(widget->font());
    QStyle* style = widget->style();
    const auto needs = [&](const QString& text, int need, int room) {
        if (need > room)
            Report(widget,
                   QStringLiteral("%1 needs %2 px, has %3").arg(Quoted(text)).arg(need).arg(room));
    };

    // Controls keep at least their own minimum height; editors, lists and sliders their width.
    const bool control =
        qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QSlider*>(widget) || qobject_cast<QGroupBox*>(widget) ||
        qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractItemView*>(widget);
    // A picture drawn to the label's size has no size of its own.
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->hasScaledContents())
        return;
    // The root is sized by its caller, so only its descendants are held to their minimum size
    // hints.
    if (control && widget != root_) {
        const QSize least = widget->minimumSizeHint();
        if (widget->height() < least.height())
            Report(widget, QStringLiteral("%1 px high, its minimum is %2")
                               .arg(widget->height())
                               .arg(least.height()));
        // Only these kinds are also held to their minimum width; the others are judged on height
        // here and on text below.
        const bool sizedByWidth = qobject_cast<QComboBox*>(widget) ||
                                  qobject_cast<QAbstractSpinBox*>(widget) ||
                                  qobject_cast<QGroupBox*>(widget);
        if (sizedByWidth && widget->width() < least.width())
            Report(widget, QStringLiteral("%1 px wide, its minimum is %2")
                               .arg(widget->width())
                               .arg(least.width()));
    }

    // Word-wrapped labels break their text to fit, so they are not measured on one line.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || label->wordWrap())
            return;
        // A negative indent follows QLabel's own rule: half the width of 'x' when the label has a
        // frame, else nothing.
        const int indent = label->indent() >= 0 ? label->indent()
                           : label->frameWidth() > 0
                               ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                               : 0;
        // Margins fall on both sides: a 120 px contents width with margin 2 and no indent leaves
        // 116 px.
        const int room = label->contentsRect().width() - 2 * label->margin() - indent;
        const bool rich =
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        // Rich text is laid out in a bare document with the label's font; its ideal width is
        // rounded up, so 80.3 px needs 81.
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            needs(document.toPlainText(), int(document.idealWidth() + 0.99), room);
        } else {
            needs(label->text(), TextWidth(metrics, label->text()), room);
        }
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(widget);
        check || qobject_cast<QRadioButton*>(widget)) {
        // Both kinds are QAbstractButton, so one path serves check boxes and radio buttons.
        auto* button = static_cast<QAbstractButton*>(widget);
        if (button->text().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The style's contents rectangle is what is left beside the indicator; the text, an icon
        // with 4 px spacing and 2 px more must fit in it.
        const QRect contents = style->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        needs(button->text(), TextWidth(metrics, button->text()) + icon + 2, contents.width());
        return;
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget)) {
        // Icon-only buttons draw no text; follow-style buttons that have an icon are skipped,
        // since the style decides what they show.
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
            (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()))
            return;
        const int text = TextWidth(metrics, tool->text());
        const int icon = tool->icon().isNull() ? 0 : tool->iconSize().width();
        // Beside the icon the widths add, with 4 px between; otherwise they stack and the wider
        // wins. Text 50 and icon 16 beside it need 70, plus 6 for the frame.
        const int need = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon
                             ? text + icon + 4
                             : std::max(text, icon);
        needs(tool->text(), need + 6, tool->width());
        return;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        needs(button->text(), TextWidth(metrics, button->text()) + icon + 6, button->width());
        return;
    }
    // A checkable group box's title shares the line with its indicator.
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return;
        const int indicator =
            group->isCheckable() ? style->pixelMetric(QStyle::PM_IndicatorWidth) + 6 : 0;
        needs(group->title(), TextWidth(metrics, group->title()) + indicator + 12, group->width());
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable combo shows its text in a line edit, which is not measured here.
        if (combo->isEditable())
            return;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        // Every item, not only the current one, must fit the edit field, since any of them can be
        // chosen.
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            const int icon = combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4;
            needs(combo->itemText(i), TextWidth(metrics, combo->itemText(i)) + icon + 2,
                  field.width());
        }
        return;
    }
    if (qobject_cast<QAbstractItemView*>(widget))
        CheckItems(widget);
}

// A widget lies whole inside its parent, unless the parent is a box that scrolls that way.
void TextFitCheck::CheckPlacement(QWidget* widget) {
    // Windows have no parent to fit into.
    QWidget* parent = widget->parentWidget();
    if (!parent || widget->isWindow())
        return;
    const QRect place = widget->geometry();
    // A child of a scroll area's viewport may outgrow the viewport only in a direction where a
    // scroll bar can appear; item views place their own children.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        area && area->viewport() == parent) {
        if (qobject_cast<QAbstractItemView*>(area))
            return;
        if (place.width() > parent->width() + 1 &&
            area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            Report(widget, QStringLiteral("%1 px wide in a box of %2 px that does not scroll")
                               .arg(place.width())
                               .arg(parent->width()));
        if (place.height() > parent->height() + 1 &&
            area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            Report(widget, QStringLiteral("%1 px high in a box of %2 px that does not scroll")
                               .arg(place.height())
                               .arg(parent->height()));
        return;
    }
    const QRect room = parent->rect();
    // One pixel of slack on each side: in a 200 px parent a child at x 10 fits up to 191 px wide,
    // while 192 px ends at 201 and is reported.
    if (place.right() > room.right() + 1 || place.bottom() > room.bottom() + 1 ||
        place.left() < -1 || place.top() < -1)
        Report(widget, QStringLiteral("cut by its parent: %1,%2 %3x%4 in %5x%6")
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height())
                           .arg(room.width())
                           .arg(room.height()));
}

// Header sections and cells: the text with the delegate's margins, check box and indentation.
void TextFitCheck::CheckItems(QWidget* widget) {
    // Margins mirror a cell's text margin as twice the focus frame margin plus one; the check box
    // indicator takes its own width plus that margin.
    auto* view = static_cast<QAbstractItemView*>(widget);
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    QStyle* style = view->style();
    const int textMargin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + textMargin;
    const auto cellFits = [&](const QModelIndex& index, int room, int extra) {
        const QString text = index.data(Qt::DisplayRole).toString();
        // A cell with neither text nor a check box has nothing to measure.
        if (text.isEmpty() && !index.data(Qt::CheckStateRole).isValid())
            return;
        QFont font = view->font();
        // A font the model gives for the cell replaces the view's font.
        if (const QVariant f = index.data(Qt::FontRole); f.isValid())
            font = f.value<QFont>();
        int need = QFontMetrics(font).horizontalAdvance(text) + textMargin + extra;
        if (index.data(Qt::CheckStateRole).isValid())
            need += indicator;
        if (need > room)
            Report(widget, QStringLiteral("row %1 column %2 %3 needs %4 px, has %5")
                               .arg(index.row())
                               .arg(index.column())
                               .arg(Quoted(text))
                               .arg(need)
                               .arg(room));
    };
    // Hidden or missing headers show nothing to measure.
    const auto headerFits = [&](QHeaderView* header) {
        if (!header || !header->isVisible())
            return;
        const QFontMetrics metrics(header->font());
        const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString text =
                model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
            const int need = TextWidth(metrics, text) + margin;
            const int room = header->sectionSize(section);
            // Only horizontal sections are compared, because a vertical section's size is its
            // height.
            if (header->orientation() == Qt::Horizontal && need > room)
                Report(header, QStringLiteral("header %1 needs %2 px, has %3")
                                   .arg(Quoted(text))
                                   .arg(need)
                                   .arg(room));
        }
    };
    // A long log: its first and last rows stand for the rest.
    const int rows = model->rowCount();
    // With more than 400 rows, rows 0 to 199 and the last 200 are checked: for 1000 rows, 0 to 199
    // then 800 to 999.
    const auto rowsToCheck = [rows](const auto& check) {
        for (int row = 0; row < rows; ++row) {
            if (row == 200 && rows > 400)
                row = rows - 200;
            check(row);
        }
    };
    if (auto* table = qobject_cast<QTableView*>(view)) {
        headerFits(table->horizontalHeader());
        // Hidden rows and cells spanning more than one column are skipped, as a span's room is not
        // one column's width.
        rowsToCheck([&](int row) {
            if (table->isRowHidden(row))
                return;
            for (int col = 0; col < model->columnCount(); ++col)
                if (!table->isColumnHidden(col) && table->columnSpan(row, col) == 1)
                    cellFits(model->index(row, col), table->columnWidth(col), 0);
        });
        return;
    }
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        headerFits(tree->header());
        const int indent = tree->rootIsDecorated() ? tree->indentation() : 0;
        // Only top-level rows are read; column 0 also needs the branch indentation when the root
        // is decorated.
        rowsToCheck([&](int row) {
            for (int col = 0; col < model->columnCount(); ++col)
                if (!tree->isColumnHidden(col))
                    cellFits(model->index(row, col), tree->columnWidth(col), col == 0 ? indent : 0);
        });
        return;
    }
    if (auto* list = qobject_cast<QListView*>(view)) {
        // A list that can scroll sideways or wraps its text never cuts it, so only fixed-width
        // lists are measured against the viewport.
        if (list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || list->wordWrap())
            return;
        rowsToCheck([&](int row) {
            cellFits(model->index(row, list->modelColumn()), list->viewport()->width(), 0);
        });
    }
}

} // namespace kyt::test
