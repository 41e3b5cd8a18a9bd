#pragma once
// The view each tab of the DXF window was last seen with: switching tabs and back shows the
// same part of the drawing again; a tab not yet seen shows everything.

#include "dxfdraw/DxfPainter.h"

#include <map>
#include <string>

class TDxfLayoutViews {
public:
    /// A view: the zoom and both scroll positions.
    struct TTabView {
        double zoomvalue = 100;
        double scrollxvalue = 0, scrollyvalue = 0;
        bool zoomsetted = false;
    };

    /// Forgets every view (another drawing is shown).
    void Reset();
    /// Keeps the view of tab `view.tab`: in its layout record, or without layout records in
    /// the model tab's view or the one view all other tabs share. Nothing while
    /// `donotstorenow` is set.
    void StoreZoom(const TDxfDocument& doc, const TDxfPaintView& view);
    /// Puts the stored view of tab `view.tab` into `view`; false when the tab has none yet.
    bool Restore(const TDxfDocument& doc, TDxfPaintView& view);

    /// Set while a tab is being switched: the views set then are not the user's.
    bool donotstorenow = false;

private:
    TTabView* Slot(const TDxfDocument& doc, int tab);
    /// Per layout record, by the layout's name (names are unique; records are parsed anew
    /// after every edit, the views stay).
    std::map<std::string, TTabView> layouts_;
    TTabView view0_; ///< zoomvalue0, scrollxvalue0, scrollyvalue0, zoomsetted0
    TTabView view1_; ///< zoomvalue1, scrollxvalue1, scrollyvalue1, zoomsetted1
};
