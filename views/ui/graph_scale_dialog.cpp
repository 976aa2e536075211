/*
 * Builds the "Region" dialog: a title, four labelled line edits and Ok, View and Cancel buttons,
 * all driven by a TGraphScaleLogic held in fLogic. ShowFrame points fLogic at a frame's core and
 * copies what its Show returns into the title, captions and edits. Each edit's text change goes
 * through EditChanged, which colours the text by fLogic's verdict. Ok and Cancel call fLogic and
 * then end the modal loop that Open starts, while View calls fLogic and leaves the dialog open.
 * The destructor tells TfrGraphFrame to drop this dialog.
 */
#include "views/ui/graph_scale_dialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kyt {

namespace {

// The length is passed explicitly, so the whole std::string is converted, embedded NUL bytes
// included.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

TFGraphScale::TFGraphScale(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FGraphScale"));
    setWindowTitle(tr("Region"));
    setFont(QFont(QStringLiteral("Tahoma")));
    // This is only the starting size; ShowFrame can make it larger.
    setFixedSize(281, 197);
    auto* layout = new QGridLayout(this);
    slTitle = new QLabel(this);
    slTitle->setObjectName(QStringLiteral("slTitle"));
    QFont titleFont = slTitle->font();
    titleFont.setPixelSize(15);
    slTitle->setFont(titleFont);
    layout->addWidget(slTitle, 0, 0, 1, 3);
    // An array index is the edit's tag: 0 to 3 pair with sedXmin, sedXmax, sedYmin and sedYmax,
    // and fLogic.EditChanged receives the same number.
    static const char* const labelNames[] = {"sLabel1", "sLabel2", "sLabel3", "sLabel4"};
    static const char* const editNames[] = {"sedXmin", "sedXmax", "sedYmin", "sedYmax"};
    const QString captions[] = {tr("Min. time"), tr("Max. time"), tr("Min. Y value"),
                                tr("Max. Y value")};
    for (int tag = 0; tag < 4; ++tag) {
        sLabels[size_t(tag)] = new QLabel(captions[tag], this);
        sLabels[size_t(tag)]->setObjectName(QLatin1String(labelNames[tag]));
        sEdits[size_t(tag)] = new QLineEdit(this);
        sEdits[size_t(tag)]->setObjectName(QLatin1String(editNames[tag]));
        // The tag is also stored as a widget property, so the index can be read off the edit
        // itself.
        sEdits[size_t(tag)]->setProperty("tag", tag);
        layout->addWidget(sLabels[size_t(tag)], 1 + tag, 0);
        layout->addWidget(sEdits[size_t(tag)], 1 + tag, 1, 1, 2);
        // The tag is captured by value, so each of the four lambdas keeps its own index.
        connect(sEdits[size_t(tag)], &QLineEdit::textChanged, this,
                [this, tag] { EditChanged(tag); });
    }
    bOk = new QPushButton(tr("Ok"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bView = new QPushButton(tr("View"), this);
    bView->setObjectName(QStringLiteral("bView"));
    bCancel = new QPushButton(tr("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    // With auto-default off, no button becomes the default on focus, so Enter reaches
    // keyPressEvent, which maps it to Ok.
    for (QPushButton* b : {bOk, bView, bCancel})
        b->setAutoDefault(false);
    layout->addWidget(bOk, 5, 0);
    layout->addWidget(bView, 5, 1);
    layout->addWidget(bCancel, 5, 2);
    // fLogic.Ok runs before accept, while the dialog and its edits still exist.
    connect(bOk, &QPushButton::clicked, this, [this] {
        fLogic.Ok();
        accept();
    });
    connect(bView, &QPushButton::clicked, this, [this] { fLogic.View(); });
    connect(bCancel, &QPushButton::clicked, this, [this] {
        fLogic.Cancel();
        reject();
    });
}

TFGraphScale::~TFGraphScale() {
    TfrGraphFrame::UnsetRegionDialog(this);
}

// ShowFrame runs before exec, so the controls are filled when the modal loop starts. The position
// is the parent's top-left corner in screen coordinates, and a frame with no parent leaves the
// position unchanged.
void TFGraphScale::Open(TfrGraphFrame& frame) {
    ShowFrame(&frame);
    if (QWidget* host = frame.parentWidget())
        move(host->mapToGlobal(QPoint(0, 0)));
    exec();
}

void TFGraphScale::ShowFrame(TfrGraphFrame* frame) {
    // With a null frame the logic gets nullptr and only the title and View's state are refreshed;
    // the captions and edits keep their earlier text.
    fLogic.SetGraphFrame(frame ? &frame->Core() : nullptr);
    const TGraphScaleLogic::TShown shown = fLogic.Show();
    slTitle->setText(FromUtf8(shown.Title));
    bView->setEnabled(shown.ViewEnabled);
    if (!frame)
        return;
    for (size_t i = 0; i < 4; ++i) {
        sLabels[i]->setText(FromUtf8(shown.Labels[i]));
        sEdits[i]->setText(FromUtf8(shown.Edits[i]));
    }
    // The axis titles make the captions: the dialog grows to show them whole.
    setFixedSize(QSize(281, 197).expandedTo(layout()->totalMinimumSize()));
}

void TFGraphScale::EditChanged(int tag) {
    QLineEdit* edit = sEdits[size_t(tag)];
    // The text is passed to the logic as UTF-8 via toStdString.
    const bool valid = fLogic.EditChanged(tag, edit->text().toStdString());
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, valid ? Qt::black : Qt::red);
    edit->setPalette(palette);
}

void TFGraphScale::keyPressEvent(QKeyEvent* event) {
    // Enter acts as "Ok", Escape as "Cancel"; the close button keeps what "View" applied.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() runs the same handler as a mouse click, so Enter calls fLogic.Ok and then
        // accept.
        bOk->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        bCancel->click();
        return;
    }
    // Every other key gets QDialog's usual handling.
    QDialog::keyPressEvent(event);
}

} // namespace kyt
