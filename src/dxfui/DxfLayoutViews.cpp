/*
 * Keeps the zoom and scroll position per drawing tab and hands them back when the tab is shown
 * again. `Slot` picks where a tab's view lives, either a record keyed by layout name or one of two
 * fixed views. `StoreZoom` writes to that slot and `Restore` reads from it.
 */
#include "dxfui/DxfLayoutViews.h"

#include "dxf/DxfWalk.h"

#include <cmath>

void TDxfLayoutViews::Reset() {
    layouts_.clear();
    view0_ = view1_ = {};
    donotstorenow = false;
}

TDxfLayoutViews::TTabView* TDxfLayoutViews::Slot(const TDxfDocument& doc, int tab) {
    if (tab < 0) return nullptr;
    // Unless the tab's view has `thelayhan` -999, it is keyed by the tab's name from `TabNames`;
    // in the other case, or for a tab beyond that list, tab 0 uses `view0_` and every other tab
    // uses `view1_`.
    if (TabView(doc, tab).thelayhan != -999) {
        const std::vector<std::string> names = TabNames(doc);
        if (std::size_t(tab) < names.size()) return &layouts_[names[std::size_t(tab)]];
    }
    return tab == 0 ? &view0_ : &view1_;
}

void TDxfLayoutViews::StoreZoom(const TDxfDocument& doc, const TDxfPaintView& view) {
    if (donotstorenow) return;
    // Non-finite zoom or scroll values are not stored, so `Restore` never returns them.
    if (!(std::isfinite(view.zoomedvalue) && std::isfinite(view.scrollx) &&
          std::isfinite(view.scrolly)))
        return;
    if (TTabView* v = Slot(doc, view.tab)) {
        v->zoomvalue = view.zoomedvalue;
        v->scrollxvalue = view.scrollx;
        v->scrollyvalue = view.scrolly;
        v->zoomsetted = true;
    }
}

bool TDxfLayoutViews::Restore(const TDxfDocument& doc, TDxfPaintView& view) {
    const TTabView* v = Slot(doc, view.tab);
    // A missing or never-stored slot leaves `view` unchanged.
    if (!v || !v->zoomsetted) return false;
    view.zoomedvalue = v->zoomvalue;
    view.scrollx = v->scrollxvalue;
    view.scrolly = v->scrollyvalue;
    return true;
}
