/*
 * Keeps two multi-select lists of the same variable names on two tabs, one for fitting and one for
 * plotting, and titles the window after the current tab. SetVariables fills both lists with
 * everything selected, Selected reads either list back by page, and SetPage chooses the tab. OK
 * while the fitting page is current copies the fitting list and its selection over the plotting
 * list before closing.
 */
#include "calibration/ui/select_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kyt {

TSelectDlg::TSelectDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectDlg"));
    setWindowTitle(QStringLiteral("Select variables"));
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    CalcListBox = new QListWidget;
    CalcListBox->setObjectName(QStringLiteral("CalcListBox"));
    GraphListBox = new QListWidget;
    GraphListBox->setObjectName(QStringLiteral("GraphListBox"));
    // Extended selection lets shift and control pick ranges and several items.
    for (QListWidget* list : {CalcListBox, GraphListBox})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TabbedNotebook1->addTab(CalcListBox, QStringLiteral("Select variables for fitting"));
    TabbedNotebook1->addTab(GraphListBox, QStringLiteral("Select variables for plotting"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(SelectHelp()); });
    // Before the dialog is visible a tab change, such as one from SetPage, leaves title and focus
    // alone; showEvent sets both when it appears.
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) {
        if (isVisible()) {
            setWindowTitle(TabbedNotebook1->tabText(page));
            TabbedNotebook1->currentWidget()->setFocus();
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabbedNotebook1);
    layout->addWidget(buttons);
}

void TSelectDlg::SetVariables(const QStringList& names) {
    for (QListWidget* list : {CalcListBox, GraphListBox}) {
        list->clear();
        list->addItems(names);
        list->selectAll();
    }
}

QStringList TSelectDlg::Selected(int page) const {
    // Any page other than 0 reads the plotting list.
    const QListWidget* list = page == 0 ? CalcListBox : GraphListBox;
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            names << list->item(i)->text();
    return names;
}

void TSelectDlg::SetPage(int page) {
    TabbedNotebook1->setCurrentIndex(page);
}

void TSelectDlg::showEvent(QShowEvent* event) {
    setWindowTitle(TabbedNotebook1->tabText(TabbedNotebook1->currentIndex()));
    TabbedNotebook1->currentWidget()->setFocus();
    QDialog::showEvent(event);
}

void TSelectDlg::OKBtnClick() {
    // On the plotting page the two lists stay independent.
    if (TabbedNotebook1->currentIndex() != 0)
        return;
    // The plotting list is rebuilt, so it ends with the fitting list's items in the same order
    // even if they differed; item(i) exists because each addItem appends at i to a cleared list.
    GraphListBox->clear();
    for (int i = 0; i < CalcListBox->count(); ++i) {
        GraphListBox->addItem(CalcListBox->item(i)->text());
        GraphListBox->item(i)->setSelected(CalcListBox->item(i)->isSelected());
    }
}

void TSelectDlg::accept() {
    OKBtnClick();
    QDialog::accept();
}

} // namespace kyt
