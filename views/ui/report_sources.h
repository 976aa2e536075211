#pragma once

#include <QImage>

#include <string>

namespace kyt {

class TXMLRec;

// What the PDF report needs of the 3D view. The report works without one: no 3D picture, and a
// reopened document's duration reads "00:00".
class IReport3DSource {
public:
    virtual ~IReport3DSource() = default;
    // The live experiment in the live tab's stored view 0 (the current view stored as the live
    // tab's state first); afterwards the view shows again what it showed before. Null when the
    // view cannot give a picture.
    virtual QImage LivePicture() = 0;
    // What LivePicture can make beforehand without changing what it gives (the merged grid of
    // the live tab shown), so that it takes less time then.
    virtual void PrepareLivePicture() {}
    // The shown document's picture as the view stands.
    virtual QImage DocumentPicture() = 0;
    // The shown document's duration, "hh:mm".
    virtual std::string DurationTime() = 0;
};

// What the report needs of the reopened documents.
class IReportDocumentSource {
public:
    virtual ~IReportDocumentSource() = default;
    // The reopened document of the shown tab (found by its exact path); null when there is none.
    virtual const TXMLRec* ShownDocument() = 0;
};

} // namespace kyt
