#pragma once

#include "experiment/store_result.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kyt {

class TDataTable;

// What the presets window asks of its widgets.
class IPresetsView {
public:
    virtual ~IPresetsView() = default;
    // "Data was changed. Want to save changes?" with Yes and No; true for Yes.
    virtual bool AskSaveChanges() = 0;
    virtual void CloseWindow() = 0;
    // The grid shows the rows again, the current one marked.
    virtual void ShowRows() = 0;
};

inline constexpr const char* PresetsChangedQuestion = "Data was changed. Want to save changes?";

// The presets window (TFPresets) without its widgets: a navigator over the presets table with
// editing only after Edit or Insert, Save and Close. An edit is held aside until it is posted
// (leaving the row, Save) or dropped; the table's file is written only by Save, or by Close
// when the operator says Yes to a pending edit.
class TPresetsLogic {
public:
    static constexpr int FieldCount = 6; // Name, Temperature, Measure, Velocity, RSPeriod, Volume

    // table and view must outlive the logic.
    TPresetsLogic(TDataTable& table, IPresetsView& view);

    // fNotify: called after the table was saved or closed; the main window tells the setup
    // frames.
    std::function<void()> fNotify;

    // Each activation: the table is opened when closed.
    TStoreResult FormActivate();

    // The navigator. Moving posts a pending edit first; a post that fails keeps the edit and
    // the row.
    TStoreResult First();
    TStoreResult Prior();
    TStoreResult Next();
    TStoreResult Last();
    // A new row, edited at once; it joins the table when posted.
    TStoreResult Insert();
    TStoreResult Delete();
    void Edit();
    bool Editing() const { return fEdit.has_value(); }
    // Posts or drops a pending edit.
    TStoreResult Post();
    void Cancel();

    size_t RecNo() const { return fCurrent; }
    // Rows, with an inserted row not yet posted counted.
    size_t RecordCount() const;
    // A cell as the grid shows it (a pending edit included).
    std::string Cell(size_t row, int field) const;
    // The operator typed into a cell of the current row; refused unless editing.
    bool SetCell(int field, std::string text);

    TStoreResult btnSaveClick();
    TStoreResult btnCloseClick();

private:
    struct TEdit {
        std::array<std::string, FieldCount> values;
        bool inserted = false;
    };
    TStoreResult Move(size_t to);
    void Notify() {
        if (fNotify)
            fNotify();
    }

    TDataTable& fTable;
    IPresetsView& fView;
    size_t fCurrent = 0;
    std::optional<TEdit> fEdit;
};

} // namespace kyt
