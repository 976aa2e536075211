#include "experiment/document_reader.h"

#include "experiment/datapacket_reader.h"
#include "experiment/dm.h"
#include "experiment/experiment_start.h"
#include "experiment/field_text.h"
#include "platform/windows1252.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kyt {

namespace {

// The attributes a document row is read from.
enum class TAttribute : uint8_t {
    Other,
    rtype,
    ID,
    Port,
    NickName,
    Color,
    event,
    Experiment,
    Temperature,
    rsPeriod,
    Period,
    Velocity,
    devstat,
    PortState,
    WaveLen,
    Volume,
    Temperature3,
    Baseline,
    od,
    Time,
    Date,
};

TAttribute AttributeNamed(std::string_view name) {
    using enum TAttribute;
    static constexpr std::pair<std::string_view, TAttribute> Names[] = {
        {"rtype", rtype},
        {"ID", ID},
        {"Port", Port},
        {"NickName", NickName},
        {"Color", Color},
        {"event", event},
        {"Experiment", Experiment},
        {"Temperature", Temperature},
        {"rsPeriod", rsPeriod},
        {"Period", Period},
        {"Velocity", Velocity},
        {"devstat", devstat},
        {"PortState", PortState},
        {"WaveLen", WaveLen},
        {"Volume", Volume},
        {"Temperature3", Temperature3},
        {"Baseline", Baseline},
        {"od", od},
        {"Time", Time},
        {"Date", Date},
    };
    for (const auto& [text, attribute] : Names)
        if (name == text)
            return attribute;
    return Other;
}

std::string Text(std::string_view value) {
    return IsValidUtf8(value) ? std::string(value) : Windows1252ToUtf8(value);
}

class TBadNumber : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Refuse(std::string_view name, std::string_view value) {
    throw TBadNumber("'" + Text(value) + "' is not a valid value for attribute " +
                     std::string(name));
}

int32_t Integer(std::string_view name, std::string_view value) {
    const std::optional<int64_t> parsed = ParseIntegerText(value);
    if (!parsed || *parsed < INT32_MIN || *parsed > INT32_MAX)
        Refuse(name, value);
    return int32_t(*parsed);
}

float Real(std::string_view name, std::string_view value) {
    const std::optional<float> parsed = ParseSingleText(value);
    if (!parsed || !std::isfinite(*parsed))
        Refuse(name, value);
    return *parsed;
}

// One ROW's attributes as the reader takes them; absent ones stay unset.
struct TRowValues {
    std::optional<int32_t> rtype, Time, Date;
    std::string_view ID, Port;
    bool HasID = false;
};

class TDocumentBuilder {
public:
    explicit TDocumentBuilder(TXMLRec& document) : fDocument(document) {}

    // False: the row has no rtype (the file is not a document).
    bool Row(std::span<const TDatapacketAttribute> attributes) {
        Classify(attributes);
        TRowValues values;
        for (size_t i = 0; i < attributes.size(); ++i) {
            const TDatapacketAttribute& a = attributes[i];
            switch (fKinds[i]) {
            case TAttribute::rtype:
                values.rtype = Integer(a.Name, a.Value);
                break;
            case TAttribute::ID:
                values.ID = a.Value;
                values.HasID = !a.Value.empty();
                break;
            case TAttribute::Port:
                values.Port = a.Value;
                break;
            default:
                break;
            }
        }
        if (!values.rtype)
            return false;
        const int32_t t = *values.rtype;
        if (t == BaselineRowType)
            return true;

        // The same bytes decode to the same ID, which keeps finding the same unit.
        TXMLRec* unit = nullptr;
        if (values.HasID)
            if (const auto found = fUnitsByBytes.find(values.ID); found != fUnitsByBytes.end())
                unit = found->second;
        if (!unit) {
            const std::string id = values.HasID ? Text(values.ID) : std::string();
            unit = values.HasID ? FindUnit(id) : nullptr;
            if (!unit) {
                auto made = std::make_unique<TXMLRec>();
                if (values.HasID) {
                    made->SetIDDevice(id);
                    made->SetPortName(Text(values.Port));
                } else {
                    made->SetPortName("SPECIAL");
                }
                made->NewRxQueue();
                unit = fDocument.Give(std::move(made));
                if (values.HasID)
                    fUnits.emplace(id, unit);
            }
            if (values.HasID)
                fUnitsByBytes.emplace(std::string(values.ID), unit);
        }
        unit->SetDevType(TDevType(t));

        auto row = std::make_unique<TXMLRec>();
        row->SetDevType(TDevType(t));
        row->SharePortName(*unit);
        TXMLRec& rows = *unit->rxqueue();
        Fill(*row, attributes, rows.Prev() != &rows ? rows.Prev() : nullptr);

        if (rows.Next() == &rows) {
            if (!fStartTaken) {
                fStart = row->LastActivity();
                fStartTaken = values.HasID;
            }
            row->SetFirstDataTimeStamp(fStart);
            unit->SetFirstDataTimeStamp(fStart);
            unit->SetLastActivity(row->LastActivity());
            unit->SetColor(row->Color());
        } else {
            row->SetFirstDataTimeStamp(fStart);
        }
        if (t == HeaderRowType && row->PortEvent() == StartRowEvent)
            fRunStart = row->LastActivity();
        if (t == HeaderRowType) {
            unit->Setexperiment(row->experiment());
            unit->SetNickName(row->NickName());
            fDocument.SetFirstDataTimeStamp(unit->FirstDataTimeStamp());
        }
        rows.Give(std::move(row));
        return true;
    }

    // A document that holds the experiment's start counts every row's hours from it; one written
    // before it was kept counts from its first unit row.
    void Finish() {
        if (!fRunStart)
            return;
        fDocument.SetFirstDataTimeStamp(*fRunStart);
        for (TXMLRec* unit = fDocument.Next(); unit != &fDocument; unit = unit->Next()) {
            unit->SetFirstDataTimeStamp(*fRunStart);
            if (TXMLRec* rows = unit->rxqueue())
                for (TXMLRec* row = rows->Next(); row != rows; row = row->Next())
                    row->SetFirstDataTimeStamp(*fRunStart);
        }
    }

private:
    // FindID by the ID as it is spelt, without walking the units for every row: a unit is made
    // only for an ID no unit has in any case, so an exact spelling finds the unit FindID finds.
    TXMLRec* FindUnit(const std::string& id) {
        if (const auto found = fUnits.find(id); found != fUnits.end())
            return found->second;
        TXMLRec* unit = fDocument.FindID(id);
        if (unit)
            fUnits.emplace(id, unit);
        return unit;
    }

    // The kind of each attribute of the row, by its name: rows name their attributes in the same
    // order, so a name is looked up only where it differs from the one there before.
    void Classify(std::span<const TDatapacketAttribute> attributes) {
        if (fByPosition.size() < attributes.size())
            fByPosition.resize(attributes.size(), {std::string(), TAttribute::Other});
        fKinds.resize(attributes.size());
        for (size_t i = 0; i < attributes.size(); ++i) {
            auto& known = fByPosition[i];
            if (known.first != attributes[i].Name)
                known = {std::string(attributes[i].Name), AttributeNamed(attributes[i].Name)};
            fKinds[i] = known.second;
        }
    }

    // `before` is the unit's row before, if any: a text it has too is not decoded and pooled
    // again (a text read is valid UTF-8 once decoded, so the bytes that equal it are it).
    void Fill(TXMLRec& row, std::span<const TDatapacketAttribute> attributes,
              const TXMLRec* before) {
        float od = 0, baseline = 0;
        for (size_t i = 0; i < attributes.size(); ++i) {
            const std::string_view n = attributes[i].Name, v = attributes[i].Value;
            switch (fKinds[i]) {
            case TAttribute::NickName:
                if (before && v == before->NickName())
                    row.ShareNickName(*before);
                else
                    row.SetNickName(Text(v));
                break;
            case TAttribute::Color:
                row.SetColor(uint32_t(Integer(n, v)));
                break;
            case TAttribute::event:
                row.SetPortEvent(TPortEvent(Integer(n, v)));
                break;
            case TAttribute::Experiment:
                row.Setexperiment(Text(v));
                break;
            case TAttribute::Temperature:
                row.SetTemperature(Real(n, v));
                break;
            case TAttribute::rsPeriod:
                row.SetDirChangeTime(Real(n, v));
                break;
            case TAttribute::Period:
                row.SetPeriod(Real(n, v));
                break;
            case TAttribute::Velocity:
                row.SetVelocity(Real(n, v));
                break;
            case TAttribute::devstat:
                row.SetStatus(v == "1" ? 1 : 0);
                break;
            case TAttribute::PortState:
                row.SetPortState(TPortState(Integer(n, v)));
                break;
            case TAttribute::WaveLen:
                row.SetWaveLen(Integer(n, v));
                break;
            case TAttribute::Volume:
                row.SetVolume(Real(n, v));
                break;
            case TAttribute::Temperature3:
                row.SetTemperature3(Real(n, v));
                break;
            case TAttribute::Baseline:
                baseline = Real(n, v);
                break;
            case TAttribute::od: {
                const std::optional<float> parsed = ParseSingleText(v);
                od = parsed && std::isfinite(*parsed) ? *parsed : 0.0f;
                break;
            }
            case TAttribute::ID:
                if (before && v == before->IDDevice())
                    row.ShareIDDevice(*before);
                else
                    row.SetIDDevice(Text(v));
                break;
            case TAttribute::Time:
                fStamp.Time = Integer(n, v);
                break;
            case TAttribute::Date:
                fStamp.Date = Integer(n, v);
                break;
            case TAttribute::rtype:
            case TAttribute::Port:
            case TAttribute::Other:
                break;
            }
        }
        // Date and Time that a row lacks are those of the row before that had them.
        row.SetLastActivity(fStamp);
        row.SetBaseline(baseline);
        row.SetRealValue(od);
        row.SetValue(row.WaveLen() != 0 ? od - baseline : od);
    }

    TXMLRec& fDocument;
    std::vector<std::pair<std::string, TAttribute>> fByPosition;
    std::vector<TAttribute> fKinds;                   // of the row being read
    std::unordered_map<std::string, TXMLRec*> fUnits; // by ID as spelt
    struct TBytesHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // By the ID's bytes in the file, before they are decoded.
    std::unordered_map<std::string, TXMLRec*, TBytesHash, std::equal_to<>> fUnitsByBytes;
    TTimeStamp fStamp;
    TTimeStamp fStart;
    bool fStartTaken = false;
    std::optional<TTimeStamp> fRunStart;
};

} // namespace

TDocumentReadResult ReadDocument(const std::filesystem::path& path,
                                 const TDocumentProgress& progress) {
    TDocumentReadResult result;
    auto document = std::make_unique<TXMLRec>();
    TDocumentBuilder builder(*document);
    bool format = true;
    std::string badNumber;
    const TStoreResult read = ReadDatapacket(
        path,
        [&](std::span<const TDatapacketAttribute> row) {
            try {
                format = builder.Row(row);
            } catch (const TBadNumber& e) {
                badNumber = e.what();
            }
            return format && badNumber.empty();
        },
        progress);
    const std::string name = path.string();
    if (!read) {
        // A well-formed file that holds no rows is not a document; anything else could not be
        // read, and the reader says why.
        result.Error = read.Message.ends_with("holds no ROWDATA element")
                           ? "Invalid data file format " + name
                           : "Can not open document " + name + ": " + read.Message;
        return result;
    }
    if (!format) {
        result.Error = "Invalid data file format " + name;
        return result;
    }
    if (!badNumber.empty()) {
        result.Error = "Can not open document " + name + ": " + badNumber;
        return result;
    }
    builder.Finish();
    document->SetFileName(name);
    result.Document = std::move(document);
    return result;
}

std::vector<const TXMLRec*> DocumentRowsInTimeOrder(const TXMLRec& document,
                                                    std::string* experiment, std::string* staff) {
    TRowTimeOrder order;
    for (const TXMLRec* unit = document.Next(); unit != &document; unit = unit->Next()) {
        if (unit->IDDevice().empty()) {
            if (experiment)
                *experiment = unit->experiment();
            if (staff)
                *staff = unit->NickName();
            continue;
        }
        const TXMLRec* rows = unit->rxqueue();
        if (!rows)
            continue;
        std::vector<TRowTimeOrder::TTimedRow> timed;
        for (const TXMLRec* row = rows->Next(); row != rows; row = row->Next())
            timed.push_back({row->Minutes(), row});
        order.AddUnit(std::move(timed));
    }
    order.Start();
    std::vector<const TXMLRec*> result;
    result.reserve(order.Count());
    while (const TXMLRec* row = order.Next())
        result.push_back(row);
    return result;
}

void TRowTimeOrder::AddUnit(std::vector<TTimedRow> rows) {
    fCount += rows.size();
    fMerge = fMerge &&
             std::is_sorted(rows.begin(), rows.end(), [](const TTimedRow& a, const TTimedRow& b) {
                 return a.Minutes < b.Minutes;
             });
    // A NaN time is out of order: the sort decides as it always did.
    fMerge = fMerge && std::none_of(rows.begin(), rows.end(),
                                    [](const TTimedRow& r) { return std::isnan(r.Minutes); });
    fUnits.push_back(std::move(rows));
}

void TRowTimeOrder::Start() {
    if (fMerge) {
        fNext.assign(fUnits.size(), 0);
        for (size_t u = 0; u < fUnits.size(); ++u)
            if (!fUnits[u].empty())
                fUnfinished.push_back(u);
        return;
    }
    // What inserting each row before the first later one gives, without its cost per row: rows
    // of equal time keep the order of their units and then of the file.
    fSorted.reserve(fCount);
    for (std::vector<TTimedRow>& unit : fUnits) {
        fSorted.insert(fSorted.end(), unit.begin(), unit.end());
        std::vector<TTimedRow>().swap(unit);
    }
    std::stable_sort(fSorted.begin(), fSorted.end(),
                     [](const TTimedRow& a, const TTimedRow& b) { return a.Minutes < b.Minutes; });
}

const TXMLRec* TRowTimeOrder::Next() {
    if (!fMerge)
        return fSortedNext < fSorted.size() ? fSorted[fSortedNext++].Row : nullptr;
    if (fUnfinished.empty())
        return nullptr;
    // The earliest head; of equal ones the first unit's, as the stable sort keeps them.
    size_t best = 0;
    float bestMinutes = fUnits[fUnfinished[0]][fNext[fUnfinished[0]]].Minutes;
    for (size_t i = 1; i < fUnfinished.size(); ++i) {
        const size_t u = fUnfinished[i];
        const float minutes = fUnits[u][fNext[u]].Minutes;
        if (minutes < bestMinutes) {
            best = i;
            bestMinutes = minutes;
        }
    }
    const size_t u = fUnfinished[best];
    const TXMLRec* row = fUnits[u][fNext[u]++].Row;
    if (fNext[u] == fUnits[u].size()) {
        fUnfinished.erase(fUnfinished.begin() + ptrdiff_t(best));
        std::vector<TTimedRow>().swap(fUnits[u]);
    }
    return row;
}

std::unique_ptr<TXMLRec> MergeDocumentRows(const TXMLRec& document, std::string* experiment,
                                           std::string* staff) {
    auto merged = std::make_unique<TXMLRec>();
    for (const TXMLRec* row : DocumentRowsInTimeOrder(document, experiment, staff))
        merged->Give(row->Clone());
    return merged;
}

} // namespace kyt
