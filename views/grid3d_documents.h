#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kyt {

class T3DView;
class TXMLRec;

// The 3D view's share of the document tabs, for the main window's reopen and tab handling. Each
// takes the view by pointer and does nothing without one.

// A reopened document is built: the grid from its rows (in time order), then the tab's saved
// view `index3D`, or the default view when it has none (-1).
void Build3DFromDocument(T3DView* view, const std::vector<const TXMLRec*>& rows, int32_t index3D);
// The active tab `caption` is being left: its view is kept.
void Leave3DTab(T3DView* view, const std::string& caption);
// Tab `caption` became active: the view saved for it, if any, comes back (the live tab's after
// the live grid is rebuilt). Its saved-view index, -1 when none.
int32_t Enter3DTab(T3DView* view, const std::string& caption);
// A picture of the live experiment while tab `caption` is active. With the live tab, its view as
// it stands is stored as view 0 and `picture` runs on the live grid brought up to date. With a
// document's, `picture` runs on the live grid in view 0 (the default view when none is saved),
// then the document's grid and view are shown again as they were.
void WithLive3DTab(T3DView* view, const std::string& caption, const std::function<void()>& picture);
// Tab `caption` closes: its saved view goes with it.
void Close3DTab(T3DView* view, const std::string& caption);

} // namespace kyt
