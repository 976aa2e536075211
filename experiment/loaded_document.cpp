#include "experiment/loaded_document.h"

#include "experiment/document_reader.h"
#include "experiment/view3d_calls.h"
#include "link/raw_data.h"

#include <cctype>

namespace kyt {

namespace {

constexpr float NoGrowthRate = -999;

bool IsSpecial(const TXMLRec& unit) {
    std::string name = unit.PortName();
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name == "SPECIAL";
}

} // namespace

std::vector<TLoadedUnit> FillLoadedPlots(TXMLRec& document, TPlotFrames& frames) {
    std::vector<TLoadedUnit> plotted;
    if (document.Next() == &document)
        return plotted;
    TSeriesStore* const stores[] = {&frames.SavedODStore, &frames.SavedPlotsODStore,
                                    &frames.SavedPlotsG1Store, &frames.SavedTempStore};
    // The charts read each series once, when it is whole.
    const TSeriesStoreHold hold{stores[0], stores[1], stores[2], stores[3]};
    for (TSeriesStore* store : stores)
        store->RemoveAll();
    TSeriesStore& od = frames.SavedODStore;
    TSeriesStore& plotsOD = frames.SavedPlotsODStore;
    TSeriesStore& growth = frames.SavedPlotsG1Store;
    TSeriesStore& temperature = frames.SavedTempStore;

    TRawData rate(0.75f);
    rate.SetUnbounded();
    for (TXMLRec* unit = document.Next(); unit != &document; unit = unit->Next()) {
        TXMLRec* rows = unit->rxqueue();
        if (!rows || rows->Next() == rows || IsSpecial(*unit))
            continue;
        const TXMLRec& first = *rows->Next();
        int32_t curve = -1;
        for (TSeriesStore* store : stores)
            curve = store->AddSeries(first.IDDevice(), first.Color());
        unit->SetCurveID(curve);
        plotted.push_back({unit, &first, curve});

        rate.Clear();
        std::string name = unit->NickName();
        uint32_t color = unit->Color();
        for (TXMLRec* row = rows->Next(); row != rows; row = row->Next()) {
            const float minutes = row->Minutes();
            const double h = double(minutes) / 60;
            const double value = double(row->Value());
            if (row->PortEvent() == TPortEvent::peData) {
                od.Addxy(curve, h, value);
                plotsOD.Addxy(curve, h, value);
                temperature.Addxy(curve, h, row->Temperature());
                rate.AddXY(minutes, float(value));
                if (rate.ActualLen() > 1) {
                    growth.Addxy(curve, h, rate.d1());
                    growth.SetTitle(curve, row->NickName());
                }
            } else if (row->PortEvent() == TPortEvent::peTemp) {
                temperature.Addxy(curve, h, row->Temperature());
            }
            row->Setd1(rate.ActualLen() < 2 ? NoGrowthRate : rate.d1());
            color = row->Color();
            name = row->NickName();
        }
        unit->SetColor(color);
        unit->SetNickName(name);
        for (TSeriesStore* store : stores) {
            store->SetTitle(curve, name);
            store->SetSeriesColor(curve, color);
        }
    }
    return plotted;
}

void FillLoadedEvents(const TXMLRec& document, TEventListLogic& log, IView3dCalls* f3d,
                      std::string& experiment, std::string& staff) {
    if (document.Next() == &document)
        return;
    FillLoadedEvents(DocumentRowsInTimeOrder(document, &experiment, &staff), log, f3d);
}

void FillLoadedEvents(const std::vector<const TXMLRec*>& rows, TEventListLogic& log,
                      IView3dCalls* f3d) {
    log.Initialize();
    if (f3d)
        f3d->ResetMe();
    for (const TXMLRec* row : rows) {
        log.InitItem(*row);
        if (f3d) {
            f3d->Draw3D(*row);
            f3d->SaveLoadedXMLData(*row);
        }
    }
    log.EL_ShowAll();
}

} // namespace kyt
