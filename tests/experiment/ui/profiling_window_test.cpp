/*
 * Drives the profiling window through its real widgets and checks what they show and what the
 * frame's logic holds. Each slot builds a fresh window with MakeWindow over a temporary data
 * folder. It then finds children by object name, clicks grid cells or emits the combo boxes'
 * activated signals, presses buttons, and reads back cell text or TProfilingLogic state. Modal
 * questions and file dialogs block in their own event loops, so the answers are queued beforehand
 * with zero-delay single-shot timers. The last slot covers the per-unit window registry:
 * FindProfilingWindow, ShowProfilingWindow and both forms of CloneProfiling.
 */
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/profiling_window.h"
#include "tests/experiment/profiling_vocabulary.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace kyt {

using Col = TProfilingProgram::Column;

// Each private slot is one test case and builds its own window, so no grid, lock or program state
// carries over between slots; only the temporary folder and its saved files are shared.
class ProfilingWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Handed by reference to every window; its name "Run" reappears in the proposed
    // random-decision file name "Run random <ID>.txt".
    TExperiment experiment{"Run", "", TPortState::posIdle};

    // Data goes under folder/KYT; the ID ends up in the object name ("FrmProfiling" + ID) and in
    // lblID, and "Unit A" becomes the window title and lblName.
    std::unique_ptr<TFProfiling> MakeWindow(const std::string& ID = "00000000001234") {
        return std::make_unique<TFProfiling>(test::Vocabulary(),
                                             folder.filePath(QStringLiteral("KYT")).toStdString(),
                                             experiment, ID, "Unit A");
    }
    // findChild searches all descendants; when nothing matches, the warning names the missing
    // widget before the null pointer is returned to the caller.
    template <class T>
    static T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }
    // Clicks program cell (col, row).
    static void Select(QWidget* window, int row, int col) {
        auto* grid = Child<QTableWidget>(window, "StringGrid1");
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, col - 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Same 1-based mapping as Select; the item must already exist at that cell.
    static QString Cell(QWidget* window, int row, int col) {
        return Child<QTableWidget>(window, "StringGrid1")->item(row - 1, col - 1)->text();
    }

private slots:
    // Every window's data path lives in this folder, so an invalid temporary directory would make
    // every later slot meaningless.
    void initTestCase() { QVERIFY(folder.isValid()); }

    void windowHoldsTheNamedControls() {
        auto window = MakeWindow();
        QCOMPARE(window->objectName(), QStringLiteral("FrmProfiling00000000001234"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Unit A"));
        // Its usual size, wider by what the grid's titles need at the platform's font.
        auto* frame = Child<TFProfilingFrame>(window.get(), "FProfilingFrame1");
        QCOMPARE(window->size(), QSize(570 + frame->ExtraWidth(), 444));
        auto* titles = Child<QTableWidget>(window.get(), "StringGrid1")->horizontalHeader();
        // Each header section must be at least its title's text width plus 8 px at the header's
        // own font, with the title used as the failure message.
        for (int section = 0; section < titles->count(); ++section) {
            const QString title = titles->model()->headerData(section, Qt::Horizontal).toString();
            QVERIFY2(titles->sectionSize(section) >=
                         titles->fontMetrics().horizontalAdvance(title) + 8,
                     qPrintable(title));
        }
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(Child<TFProfilingFrame>(window.get(), "FProfilingFrame1"));

        const std::pair<const char*, const char*> buttons[] = {
            {"btnSave", "Save"},      {"btnLoad", "Load"}, {"btnDelete", "Delete"},
            {"btnAddRow", "Add row"}, {"btnNew", "Blank"}, {"btnSet", "Set"},
            {"btnStart", "Start"},    {"btnStop", "Stop"}, {"btnHide", "Apply and Hide"}};
        for (const auto& [name, text] : buttons)
            QCOMPARE(Child<QPushButton>(window.get(), name)->text(), QString::fromLatin1(text));
        const std::pair<const char*, QString> labels[] = {
            {"lbltime", QStringLiteral("0:00:00")},
            {"lblID", QStringLiteral("00000000001234")},
            {"lblName", QStringLiteral("Unit A")},
            {"lblTemperatureRandom", QStringLiteral("OFF")}};
        for (const auto& [name, text] : labels)
            QCOMPARE(Child<QLabel>(window.get(), name)->text(), text);
        QCOMPARE(Child<QLineEdit>(window.get(), "Edit1")->text(), QStringLiteral("Experiment"));
        QCOMPARE(Child<QLineEdit>(window.get(), "LabeledEdit1")->text(), QStringLiteral("1"));
        QVERIFY(Child<QComboBox>(window.get(), "cbProfilingTemplate"));
        QVERIFY(Child<QToolButton>(window.get(), "SpeedButton1"));
        QVERIFY(Child<QGroupBox>(window.get(), "GroupBox1"));

        auto* grid = Child<QTableWidget>(window.get(), "StringGrid1");
        // Twelve program rows whose vertical titles are 1-based, so index 11 reads "12"; with no
        // edit triggers, cells change only through the frame's editors.
        QCOMPARE(grid->rowCount(), 12);
        QCOMPARE(grid->verticalHeader()->width(), 60);
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 110);
        QCOMPARE(grid->horizontalHeader()->sectionSize(6), 60);
        QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Go to step"));
        QCOMPARE(grid->verticalHeaderItem(11)->text(), QStringLiteral("12"));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

        // The periodic temporary save runs from creation; 900000 ms is 15 minutes.
        auto* timer = window->findChild<QTimer*>(QStringLiteral("TimerTmpSaveRandom"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 900000);
        // The program folder is made at creation for the saved-program list.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("KYT/Profiling"))).isDir());
    }

    void cellsOpenTheirEditorsAndWriteBack() {
        auto window = MakeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        TFProfilingFrame* frame = window->FProfilingFrame1();
        auto* commands = Child<QComboBox>(window.get(), "ComboBox1");
        auto* values = Child<QComboBox>(window.get(), "ComboBox2");
        auto* units = Child<QComboBox>(window.get(), "ComboBox3");
        auto* digits = Child<QLineEdit>(window.get(), "ComboBox5");
        // Later checks compare OpenEditor with a particular widget to learn which editor the
        // selected cell opened.
        QVERIFY(!frame->OpenEditor()); // the grid taking the focus opens nothing

        Select(window.get(), 1, Col::Command);
        QCOMPARE(frame->OpenEditor(), commands);
        QVERIFY(commands->isVisible());
        QCOMPARE(commands->count(), 17);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a
        // user choice would; choosing "If OD" also fills Value with ">=" and Unit with "1".
        commands->setCurrentIndex(5);
        emit commands->activated(5);
        // The command editor closes as soon as a choice is made.
        QVERIFY(!commands->isVisible());
        QCOMPARE(Cell(window.get(), 1, Col::Command), QStringLiteral("If OD"));
        QCOMPARE(Cell(window.get(), 1, Col::Value), QStringLiteral(">="));
        QCOMPARE(Cell(window.get(), 1, Col::Unit), QStringLiteral("1"));

        Select(window.get(), 1, Col::Value);
        QCOMPARE(frame->OpenEditor(), values);
        QVERIFY(!values->isEditable());
        QCOMPARE(values->count(), 5);

        // A typed threshold: digits and one decimal point; Return writes it back.
        Select(window.get(), 1, Col::Unit);
        QCOMPARE(frame->OpenEditor(), units);
        QVERIFY(units->isEditable());
        units->clearEditText();
        // Traced: "2" and "." are kept, the second "." is refused, "5" is kept and "x" is refused,
        // leaving "2.5".
        QTest::keyClicks(units, QStringLiteral("2..5x"));
        QTest::keyClick(units, Qt::Key_Return);
        QCOMPARE(Cell(window.get(), 1, Col::Unit), QStringLiteral("2.5"));

        Select(window.get(), 1, Col::True);
        QCOMPARE(frame->OpenEditor(), digits);
        // The letter is refused, so "4a2" leaves "42"; nothing is written until the editor loses
        // focus.
        QTest::keyClicks(digits, QStringLiteral("4a2"));
        // Another cell: the digits editor loses the focus and writes back.
        Select(window.get(), 2, Col::Command);
        QCOMPARE(Cell(window.get(), 1, Col::True), QStringLiteral("42"));
        QCOMPARE(frame->OpenEditor(), commands);

        // No editor where the command takes nothing, and none for "Set speed"'s True.
        Select(window.get(), 1, Col::GoTo);
        QVERIFY(!frame->OpenEditor());
        Select(window.get(), 2, Col::Command);
        // Command index 7 sets Unit to "rpm", and its True cell then takes no editor.
        emit commands->activated(7);
        QCOMPARE(Cell(window.get(), 2, Col::Unit), QStringLiteral("rpm"));
        Select(window.get(), 2, Col::True);
        QVERIFY(!frame->OpenEditor());

        // Paste keys paste nothing into the editors.
        QGuiApplication::clipboard()->setText(QStringLiteral("999"));
        Select(window.get(), 2, Col::GoTo);
        QCOMPARE(frame->OpenEditor(), digits);
        // Ctrl+V with "999" on the clipboard leaves the digits editor empty.
        QTest::keyClick(digits, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(digits->text(), QString());
    }

    void lockDisablesEditing() {
        auto window = MakeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        TFProfilingFrame* frame = window->FProfilingFrame1();
        Select(window.get(), 1, Col::Command);
        QVERIFY(frame->OpenEditor());

        // Start locks the program: the lock button is checked and the open editor is closed.
        Child<QPushButton>(window.get(), "btnStart")->click();
        QVERIFY(frame->Logic().locked);
        QVERIFY(Child<QToolButton>(window.get(), "SpeedButton1")->isChecked());
        QVERIFY(!frame->OpenEditor());
        // Everything that could change the program or its step is disabled; Start, Stop, Hide and
        // the template list stay usable.
        const char* disabled[] = {"btnLoad", "btnAddRow", "btnDelete",   "btnNew",
                                  "btnSet",  "btnSave",   "LabeledEdit1"};
        for (const char* name : disabled)
            QVERIFY2(!Child<QWidget>(window.get(), name)->isEnabled(), name);
        for (const char* name : {"btnStart", "btnStop", "btnHide", "cbProfilingTemplate"})
            QVERIFY2(Child<QWidget>(window.get(), name)->isEnabled(), name);
        Select(window.get(), 3, Col::Command);
        QVERIFY(!frame->OpenEditor());
        // The grid's menu offers nothing while locked.
        auto* grid = Child<QTableWidget>(window.get(), "StringGrid1");
        // The signal is emitted directly at an arbitrary point; while locked, the menu still shows
        // but every action is disabled.
        emit grid->customContextMenuRequested(QPoint(5, 5));
        auto* menu = Child<QMenu>(window.get(), "PopupMenu1");
        QVERIFY(menu->isVisible());
        for (QAction* action : menu->actions())
            QVERIFY(!action->isEnabled());
        menu->close();

        Child<QPushButton>(window.get(), "btnStop")->click(); // no random decisions: no question
        QVERIFY(!frame->Logic().locked);
        for (const char* name : disabled)
            QVERIFY2(Child<QWidget>(window.get(), name)->isEnabled(), name);

        // The lock toggle itself does the same.
        Child<QToolButton>(window.get(), "SpeedButton1")->click();
        QVERIFY(frame->Logic().locked);
        QVERIFY(!Child<QWidget>(window.get(), "btnSave")->isEnabled());
    }

    // Row 2 gets command index 12 ("Measure OD") so that deleting row 3 can be told apart from
    // deleting row 2.
    void rightClickSelectsTheRowForTheMenu() {
        auto window = MakeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        TFProfilingFrame* frame = window->FProfilingFrame1();
        auto* grid = Child<QTableWidget>(window.get(), "StringGrid1");
        Select(window.get(), 2, Col::Command);
        emit Child<QComboBox>(window.get(), "ComboBox1")->activated(12);
        const QRect row3 = grid->visualRect(grid->model()->index(2, 0));
        // The right-click moves the current row to row 3 (index 2) without opening an editor, so
        // the menu acts on that row.
        emit grid->customContextMenuRequested(row3.center());
        QCOMPARE(grid->currentRow(), 2);
        QVERIFY(!frame->OpenEditor());
        auto* menu = Child<QMenu>(window.get(), "PopupMenu1");
        QCOMPARE(menu->actions().size(), 4);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Insert row before"));
        menu->actions()[3]->trigger(); // Delete current row
        menu->close();
        // 12 rows minus the deleted one leaves 11, while row 2 still reads "Measure OD", which
        // shows that row 3 was the one removed.
        QCOMPARE(grid->rowCount(), 11);
        QCOMPARE(Cell(window.get(), 2, Col::Command), QStringLiteral("Measure OD"));
    }

    void saveBlankAndLoadThroughTheButtons() {
        auto window = MakeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        TFProfilingFrame* frame = window->FProfilingFrame1();
        Select(window.get(), 1, Col::Command);
        // Command index 2 is "Hold for", and Edit1's text is the name the program is saved under.
        emit Child<QComboBox>(window.get(), "ComboBox1")->activated(2);
        Child<QLineEdit>(window.get(), "Edit1")->setText(QStringLiteral("Hold"));
        Child<QPushButton>(window.get(), "btnSave")->click();
        const TProfilingProgram saved = frame->Logic().Program();

        // Blank asks first; Yes empties the grid.
        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Are you sure you want to clear the current "
                                                 "program and start new one?"));
            box->button(QMessageBox::Yes)->click();
        });
        Child<QPushButton>(window.get(), "btnNew")->click();
        QCOMPARE(Cell(window.get(), 1, Col::Command), QString());

        // The list is refilled when it drops down.
        auto* list = Child<QComboBox>(window.get(), "cbProfilingTemplate");
        // Opening the popup reloads the saved programs from disk, so exactly one entry, "Hold", is
        // listed, and it is also shown as the tooltip.
        list->showPopup();
        list->hidePopup();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->currentText(), QStringLiteral("Hold"));
        QCOMPARE(list->toolTip(), QStringLiteral("Hold"));
        // Edit1 is cleared before Load to show that loading puts the program's name back.
        Child<QLineEdit>(window.get(), "Edit1")->setText(QString());
        Child<QPushButton>(window.get(), "btnLoad")->click();
        // The loaded program equals the one captured right after Save, and the first row shows its
        // command again.
        QCOMPARE(frame->Logic().Program(), saved);
        QCOMPARE(Cell(window.get(), 1, Col::Command), QStringLiteral("Hold for"));
        QCOMPARE(Child<QLineEdit>(window.get(), "Edit1")->text(), QStringLiteral("Hold"));
    }

    void stepEditRightClickTakesTheClipboardText() {
        auto window = MakeWindow();
        QGuiApplication::clipboard()->setText(QStringLiteral("12"));
        auto* step = Child<QLineEdit>(window.get(), "LabeledEdit1");
        QCOMPARE(step->contextMenuPolicy(), Qt::CustomContextMenu);
        // After the step edit's menu request, the clipboard is empty.
        emit step->customContextMenuRequested(QPoint(2, 2));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void stopOffersTheRandomDecisionsInASaveDialog() {
        auto window = MakeWindow();
        TProfilingLogic& logic = window->FProfilingFrame1()->Logic();
        // A non-empty list of random decisions is what makes Stop ask to save them.
        logic.RandomList = {"t 36"};
        const QString chosen = folder.filePath(QStringLiteral("chosen.txt"));
        QString proposed, filter, suffix;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->text(),
                     QStringLiteral("Would you like to save random temperature profiling?"));
            // Queued inside the question's event loop, this timer fires only after Yes opens the
            // file dialog and its own loop starts running.
            QTimer::singleShot(0, this, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                // The proposal, filter and suffix are recorded before a different file is chosen,
                // so both the dialog's defaults and the written file can be checked.
                proposed = dialog->selectedFiles().value(0);
                filter = dialog->nameFilters().value(0);
                suffix = dialog->defaultSuffix();
                dialog->selectFile(chosen);
                static_cast<QDialog*>(dialog)->accept();
            });
            box->button(QMessageBox::Yes)->click();
        });
        Child<QPushButton>(window.get(), "btnStop")->click();
        // The data folder and N, with the default suffix.
        QCOMPARE(proposed, folder.filePath(QStringLiteral("KYT/Run random 00000000001234.txt")));
        QCOMPARE(filter, QStringLiteral("Text file (*.txt)"));
        QCOMPARE(suffix, QStringLiteral("txt"));
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the UTF-8 byte-order mark, then each decision followed by CRLF; the list
        // is emptied once it has been saved.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBFt 36\r\n"));
        QVERIFY(logic.RandomList.empty());
    }

    void windowIsFoundByItsUnitAndClonedFromAnother() {
        TSystemCritical critical;
        // Set before TFMain is built, so the main window's data folder lies inside the temporary
        // folder.
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        TFMain main(critical, [] { return std::vector<std::string>{}; });
        QVERIFY(!FindProfilingWindow("A"));
        TFProfiling& a = ShowProfilingWindow(&main, main.Logic(), "A", "first");
        QVERIFY(a.isVisible());
        QCOMPARE(FindProfilingWindow("A"), &a);
        // A second show for the same ID returns the existing window and only changes its title.
        TFProfiling& again = ShowProfilingWindow(&main, main.Logic(), "A", "renamed");
        QCOMPARE(&again, &a);
        QCOMPARE(a.windowTitle(), QStringLiteral("renamed"));
        // Hiding keeps the window registered, so a later search by ID still finds it.
        Child<QPushButton>(&a, "btnHide")->click(); // hidden, kept with its program
        QVERIFY(!a.isVisible());
        QCOMPARE(FindProfilingWindow("A"), &a);

        TFProfiling& b = ShowProfilingWindow(&main, main.Logic(), "B", "second");
        TFProfilingFrame* from = a.FProfilingFrame1();
        Select(&a, 1, Col::Command);
        emit Child<QComboBox>(&a, "ComboBox1")->activated(1);
        // After command index 1 is chosen and a row is added, the source has 13 rows and step 4,
        // and all of this is expected in the copy.
        from->Logic().btnAddRowClick();
        from->Logic().currentStep = 4;
        CloneProfiling(a, b);
        QCOMPARE(b.FProfilingFrame1()->Logic().Program(), from->Logic().Program());
        QCOMPARE(b.FProfilingFrame1()->Logic().currentStep, 4);
        QCOMPARE(Cell(&b, 1, Col::Unit), QStringLiteral("\u00B0C"));
        QCOMPARE(Child<QTableWidget>(&b, "StringGrid1")->rowCount(), 13);

        // By device IDs, as the setup frames clone: the target's window is made and shown.
        QVERIFY(!CloneProfiling(&main, main.Logic(), "none", "C", "third"));
        QVERIFY(!FindProfilingWindow("C"));
        // Cloning by IDs creates the missing target window with the given title, shows it, and
        // copies the program.
        QVERIFY(CloneProfiling(&main, main.Logic(), "A", "C", "third"));
        TFProfiling* c = FindProfilingWindow("C");
        QVERIFY(c && c->isVisible());
        QCOMPARE(c->windowTitle(), QStringLiteral("third"));
        QCOMPARE(c->FProfilingFrame1()->Logic().Program(), from->Logic().Program());
    }
};

} // namespace kyt

// QTEST_MAIN creates the application object and runs the slots in order; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(kyt::ProfilingWindowTest)
#include "profiling_window_test.moc"
