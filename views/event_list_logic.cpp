/*
 * Keeps the event log's rows and filters apart from its widgets. A live log adds a row for each
 * device state passed to FillStringGridDB that its unit ticks and kind boxes allow, and it asks
 * its table to rebuild the rows when filters change. A reopened log reads all document rows into
 * devArr through InitItem and shows either the first fAllShown of them or the indexes in fShown
 * that FilterSaved picks. The name, port, device ID and volume texts are interned into fTexts;
 * rows keep only their ids, which AppendCell turns back into text. The view, when one is set,
 * hears of changes through GridReset, RowFilled and FiltersChanged.
 */
#include "views/event_list_logic.h"

#include "link/dlq_port.h"
#include "link/kyt_helpers.h"
#include "link/xml_rec.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kyt {

namespace {

// A live or reopened record's row; both carry the same fields. `texts` sets the ids of the name,
// port, device ID and volume texts, interned in that order.
template <class Record, class Texts>
TEventLogRow RowOf(const Record& device, const Texts& texts) {
    TEventLogRow row;
    texts(row);
    row.Stamp = device.LastActivity();
    // GrowthRate is not set here, and callers fill it when they have one.
    row.Hours = device.Minutes() / 60;
    row.Temperature = device.Temperature();
    row.OD = static_cast<float>(device.Value());
    row.Baseline = static_cast<float>(device.Baseline());
    row.WaveLen = device.WaveLen();
    row.Event = device.PortEvent();
    row.PortState = device.PortState();
    // Only Status() == 1 counts as running.
    row.Running = device.Status() == 1;
    return row;
}

} // namespace

// devArr is shared with the copy, not duplicated, so both see the same document rows until
// DocumentRowsToChange separates them. The copy has no view or table.
std::unique_ptr<TEventListLogic> TEventListLogic::Copy() const {
    auto copy = FilterCopy();
    copy->fRows = fRows;
    copy->devArr = devArr;
    copy->fAllShown = fAllShown;
    copy->fShown = fShown;
    copy->fTexts = fTexts;
    copy->fTextIds = fTextIds;
    return copy;
}

std::unique_ptr<TEventListLogic> TEventListLogic::FilterCopy() const {
    // The constructor's Initialize leaves the copy empty of rows and units, and then only the
    // units and kind boxes are carried over.
    auto copy = std::make_unique<TEventListLogic>(fLive);
    copy->fUnits = fUnits;
    copy->fTemp = fTemp;
    copy->fStatus = fStatus;
    copy->fData = fData;
    copy->fConnect = fConnect;
    return copy;
}

bool TEventListLogic::SameFilters(const TEventListLogic& other) const {
    const auto same = [](const TEventLogUnit& a, const TEventLogUnit& b) {
        return a.ID == b.ID && a.Checked == b.Checked;
    };
    // Units must match in count and order, by ID and tick alone; their names and ports do not
    // count.
    return std::equal(fUnits.begin(), fUnits.end(), other.fUnits.begin(), other.fUnits.end(),
                      same) &&
           fTemp == other.fTemp && fStatus == other.fStatus && fData == other.fData &&
           fConnect == other.fConnect;
}

// Swapping leaves `from` with this log's former rows. The texts go with the rows because row ids
// index fTexts and fPooledIds.
void TEventListLogic::TakeRebuiltRows(TEventListLogic& from) {
    fRows.swap(from.fRows);
    fTexts.swap(from.fTexts);
    fTextIds.swap(from.fTextIds);
    fPooledIds.swap(from.fPooledIds);
    std::swap(fVolumeBits, from.fVolumeBits);
    std::swap(fVolumeId, from.fVolumeId);
    std::swap(fVolumeKnown, from.fVolumeKnown);
}

std::vector<TEventLogRow>& TEventListLogic::DocumentRowsToChange() {
    // A copy written out on another thread may still read them.
    if (devArr.use_count() > 1)
        devArr = std::make_shared<std::vector<TEventLogRow>>(*devArr);
    // The other holder keeps the old vector, and this log changes its own copy.
    return *devArr;
}

// The kind boxes, texts and view and table pointers stay. devArr is replaced rather than cleared,
// so a copy sharing the old rows keeps them.
void TEventListLogic::Initialize() {
    fRows.clear();
    devArr = std::make_shared<std::vector<TEventLogRow>>();
    fAllShown = 0;
    fShown.clear();
    fUnits.clear();
    if (fView) {
        fView->GridReset();
        fView->FiltersChanged();
    }
}

// Only the four box kinds can be checked; every other kind reads false.
bool TEventListLogic::KindChecked(TPortEvent kind) const {
    switch (kind) {
    case TPortEvent::peTemp:
        return fTemp;
    case TPortEvent::peStat:
        return fStatus;
    case TPortEvent::peData:
        return fData;
    case TPortEvent::peConnect:
        return fConnect;
    default:
        return false;
    }
}

bool TEventListLogic::KindShown(TPortEvent event) const {
    return KindChecked(event);
}

TEventLogUnit* TEventListLogic::FindUnit(std::string_view id) {
    for (TEventLogUnit& unit : fUnits)
        if (unit.ID == id)
            return &unit;
    return nullptr;
}

// Ids are indexes into fTexts, which is only appended to, so an id never changes. The empty text
// is id 0 from the start.
uint32_t TEventListLogic::Intern(std::string_view text) {
    const auto found = fTextIds.find(std::string(text));
    if (found != fTextIds.end())
        return found->second;
    const auto id = static_cast<uint32_t>(fTexts.size());
    fTexts.emplace_back(text);
    fTextIds.emplace(fTexts.back(), id);
    return id;
}

// An unseen unit is added ticked, and a known unit with a new nickname is renamed. Only these two
// cases tell the view.
void TEventListLogic::InitItemDB(const TDLQPort& device) {
    TEventLogUnit* unit = FindUnit(device.IDDevice());
    if (!unit) {
        fUnits.push_back({device.NickName(), device.IDDevice(), true, {}});
    } else if (unit->Name != device.NickName()) {
        unit->Name = device.NickName();
    } else {
        return; // the list stays as it is: nothing to redraw for every event
    }
    if (fView)
        fView->FiltersChanged();
}

void TEventListLogic::FillStringGridDB(const TDLQPort& device) {
    const TEventLogUnit* unit = FindUnit(device.IDDevice());
    // Rows of unknown or unticked units are dropped. A row with no event (peNone) passes whatever
    // the kind boxes say, and the others pass only when their box is ticked.
    if (!unit || !unit->Checked)
        return;
    const TPortEvent event = device.PortEvent();
    if (event != TPortEvent::peNone && !KindShown(event))
        return;
    TEventLogRow row = RowOf(device, [&](TEventLogRow& r) {
        r.Name = Intern(device.NickName());
        r.Port = Intern(device.PortName());
        r.DeviceID = Intern(device.IDDevice());
        r.Volume = Intern(FixedText(device.Volume(), 0));
    });
    // Raw data with fewer than two growth values leaves the growth rate unset.
    if (const TRawData* raw = device.RawData(); raw && raw->GetGrowthRateLength() >= 2)
        row.GrowthRate = raw->GetGrowthRate();
    // Number is the row's 1-based position in fRows.
    row.Number = static_cast<int64_t>(fRows.size()) + 1;
    AddRow(row);
}

void TEventListLogic::AddRow(const TEventLogRow& row) {
    // followEnd is read before the row goes in, so a log scrolled to its end keeps following. The
    // first row has `added` false because it fills the spare empty row that RowCount always
    // counts.
    const bool followEnd = fView && fView->ScrolledToEnd();
    const bool added = !fRows.empty();
    fRows.push_back(row);
    if (!fView)
        return;
    fView->RowFilled(fRows.size() - 1, added);
    if (followEnd)
        fView->SelectLastRow();
}

uint32_t TEventListLogic::InternPooled(const std::string& pooled) {
    // The first time an address is seen, its text is interned by value, and later lookups of that
    // address return the id at once. Equal texts at different addresses share one id, but this
    // holds only while each pooled string keeps its address and content.
    const auto [found, fresh] = fPooledIds.try_emplace(&pooled, 0);
    if (fresh)
        found->second = Intern(pooled);
    return found->second;
}

void TEventListLogic::InitItem(const TXMLRec& device) {
    // A million rows repeat a few texts: each is looked up by its value once, then by address.
    TEventLogRow row = RowOf(device, [&](TEventLogRow& r) {
        r.Name = InternPooled(device.NickName());
        r.Port = InternPooled(device.PortName());
        r.DeviceID = InternPooled(device.IDDevice());
        // The volume id is cached by the float's bit pattern, so FixedText and Intern run only
        // when the volume changes from the row before.
        const float volume = device.Volume();
        uint32_t bits;
        std::memcpy(&bits, &volume, sizeof bits);
        if (!fVolumeKnown || bits != fVolumeBits) {
            fVolumeId = Intern(FixedText(volume, 0));
            fVolumeBits = bits;
            fVolumeKnown = true;
        }
        r.Volume = fVolumeId;
    });
    // A d1() of -999 leaves the growth rate unset.
    if (device.d1() != -999)
        row.GrowthRate = device.d1();
    // The rows are taken through DocumentRowsToChange so a copy that shares them does not see the
    // change.
    std::vector<TEventLogRow>& rows = DocumentRowsToChange();
    row.Number = static_cast<int64_t>(rows.size()) + 1;
    rows.push_back(row);
    // Document units take the row's latest name and port. New units start ticked, and nothing is
    // filtered or redrawn here.
    if (TEventLogUnit* unit = FindUnit(device.IDDevice())) {
        unit->Port = device.PortName();
        unit->Name = device.NickName();
    } else {
        fUnits.push_back({device.NickName(), device.IDDevice(), true, device.PortName()});
    }
}

// The first unit with the ID decides, and an unknown unit is never shown.
bool TEventListLogic::Shows(std::string_view id, TPortEvent event) const {
    for (const TEventLogUnit& unit : fUnits)
        if (unit.ID == id)
            return unit.Checked && KindShown(event);
    return false;
}

// The rows are emptied without telling the view; EndRebuild resets the grid once at the end.
void TEventListLogic::BeginRebuild() {
    fRows.clear();
}

void TEventListLogic::EndRebuild() {
    if (fView)
        fView->GridReset();
}

// With fAllShown 0 and fShown empty, a reopened log shows no data rows either.
void TEventListLogic::Reset() {
    fRows.clear();
    fAllShown = 0;
    fShown.clear();
    if (fView)
        fView->GridReset();
}

void TEventListLogic::LoadDataFromDBToLogger(bool ShowAll) {
    if (fTable)
        fTable->LoadDataFromDBToLogger(*this, ShowAll);
}

void TEventListLogic::Refilter(bool ShowAll) {
    if (fTable)
        fTable->ReloadForFilters(*this, ShowAll);
}

// fShown lists the document rows in their order. Rows without an event (peNone) are always left
// out.
void TEventListLogic::FilterSaved() {
    fAllShown = 0;
    fShown.clear();
    const std::vector<TEventLogRow>& rows = *devArr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TEventLogRow& row = rows[i];
        if (row.Event != TPortEvent::peNone && Shows(Text(row.DeviceID), row.Event))
            fShown.push_back(static_cast<uint32_t>(i));
    }
    if (fView) {
        fView->GridReset();
        fView->SelectLastRow();
    }
}

// An index past the unit list is ignored. A live log refilters through its table, and a reopened
// one through FilterSaved.
void TEventListLogic::slvCheckBItemChecked(size_t index, bool checked) {
    if (index >= fUnits.size())
        return;
    fUnits[index].Checked = checked;
    if (fView)
        fView->FiltersChanged();
    if (fLive)
        Refilter(false);
    else
        FilterSaved();
}

void TEventListLogic::CheckBoxClick(TPortEvent kind, bool checked) {
    switch (kind) {
    case TPortEvent::peTemp:
        fTemp = checked;
        break;
    case TPortEvent::peStat:
        fStatus = checked;
        break;
    case TPortEvent::peData:
        fData = checked;
        break;
    case TPortEvent::peConnect:
        fConnect = checked;
        break;
    default:
        // Kinds without a box change nothing and tell no one.
        return;
    }
    if (fView)
        fView->FiltersChanged();
    if (fLive)
        Refilter(false);
    else
        FilterSaved();
}

void TEventListLogic::EL_ShowAll() {
    for (TEventLogUnit& unit : fUnits)
        unit.Checked = true;
    fTemp = fStatus = fData = fConnect = true;
    if (fView)
        fView->FiltersChanged();
    if (fLive) {
        Refilter(true);
        return;
    }
    // Every document row is shown through fAllShown, with no walk of the filters.
    ShowDocumentRows();
}

void TEventListLogic::ShowDocumentRows() {
    fShown.clear();
    // With no document rows, fAllShown is 0 and the empty fShown gives no data rows.
    fAllShown = devArr->size();
    if (fView) {
        fView->GridReset();
        fView->SelectLastRow();
    }
}

void TEventListLogic::EL_HideAll() {
    for (TEventLogUnit& unit : fUnits)
        unit.Checked = false;
    fTemp = fStatus = fData = fConnect = false;
    if (fView)
        fView->FiltersChanged();
    // Reset empties both the live rows and the reopened shown lists.
    Reset();
}

std::string TEventListLogic::Cell(size_t row, int column) const {
    std::string text;
    AppendCell(text, row, column);
    return text;
}

void TEventListLogic::AppendCell(std::string& out, size_t row, int column) const {
    // Row 0 is the header, and rows past the data, such as the spare empty row, append nothing.
    // Unknown columns append nothing either.
    if (row == 0) {
        if (column >= 0 && column < EventLogColumns)
            out += EventLogHeaders[column];
        return;
    }
    if (!IsDataRow(row))
        return;
    const TEventLogRow& r = DataRow(row);
    namespace C = EventLogColumn;
    const auto integer = [&out](int64_t v) {
        // An int64 takes at most 20 characters with its sign, which fits in the 24 bytes.
        char text[24];
        out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    };
    switch (column) {
    case C::Number:
        integer(r.Number);
        break;
    case C::Name:
        out += fTexts[r.Name];
        break;
    case C::Port:
        out += fTexts[r.Port];
        break;
    case C::Time:
        AppendEventLogStamp(out, r.Stamp);
        break;
    case C::Hours:
        AppendFixedText(out, r.Hours, 1);
        break;
    case C::Volume:
        out += fTexts[r.Volume];
        break;
    case C::Temperature:
        AppendFixedText(out, r.Temperature, 2);
        break;
    case C::OD:
        AppendFixedText(out, r.OD, 2);
        break;
    case C::GrowthRate:
        AppendFixedText(out, r.GrowthRate, 3);
        break;
    case C::DevState:
        out += r.Running ? "Run" : "Stop";
        break;
    case C::PortState:
        out += PortStateName(r.PortState);
        break;
    case C::WaveLen:
        integer(r.WaveLen);
        break;
    case C::Event:
        out += PortEventShortName(r.Event);
        break;
    case C::DeviceID:
        out += fTexts[r.DeviceID];
        break;
    case C::Baseline:
        AppendFixedText(out, r.Baseline, 2);
        break;
    default:
        break;
    }
}

} // namespace kyt
