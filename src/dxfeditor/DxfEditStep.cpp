// The recording of one undo step, shared by every operation of the editor.

#include "dxfeditor/DxfEditStep.h"

#include "dxf/DxfObjectSettings.h"

#include <algorithm>
#include <charconv>

namespace dxfedit {

bool CodeOf(std::string_view line, int& code) {
    const std::string_view c = Trim(line);
    if (c.empty()) return false;
    auto r = std::from_chars(c.data(), c.data() + c.size(), code);
    return r.ec == std::errc() && r.ptr == c.data() + c.size();
}

std::int32_t LastLine(const TDxfDocument& doc, std::int32_t k) {
    const tpoly& p = doc.polys[std::size_t(k)];
    return std::min<std::int32_t>(p.linebis, std::int32_t(doc.dxf.size()) - 1);
}

void TStepRecorder::Replace(std::int32_t line, std::string_view text) {
    if (line < 0 || std::size_t(line) >= t_.size() || t_[std::size_t(line)] == text) return;
    step_.actions.push_back({2, line, 1, 0, {std::string(t_[std::size_t(line)])}});
    t_.Replace(std::size_t(line), text);
}

void TStepRecorder::Insert(std::int32_t at, const std::vector<std::string>& lines) {
    if (lines.empty() || at < 0 || std::size_t(at) > t_.size()) return;
    std::vector<std::string_view> views(lines.begin(), lines.end());
    t_.Insert(std::size_t(at), views);
    step_.actions.push_back({0, at, std::int32_t(lines.size()), 0, {}});
}

void TStepRecorder::Erase(std::int32_t from, std::int32_t to) {
    to = std::min<std::int32_t>(to, std::int32_t(t_.size()) - 1);
    if (from < 0 || to < from) return;
    taction a{1, from, to - from + 1, 0, {}};
    a.ustrs.reserve(std::size_t(a.len));
    for (std::int32_t i = from; i <= to; ++i)
        a.ustrs.emplace_back(t_[std::size_t(i)]);
    t_.Erase(std::size_t(from), std::size_t(to));
    step_.actions.push_back(std::move(a));
}

} // namespace dxfedit

bool TDxfEditor::FinishStep(tundo&& step, const std::vector<std::int32_t>& selected,
                            bool markChanged) {
    if (step.actions.empty()) return false;
    // The operations that come here change objects in place (lines inside an object may
    // come and go, objects do not): the same objects are selected again by their index.
    const std::int32_t count = doc_.anzpoly;
    PushStep(std::move(step));
    if (markChanged) SetChanged();
    ReparseKeepingObjectSettings(doc_);
    if (doc_.anzpoly == count)
        for (const std::int32_t k : selected)
            if (k >= 0 && k < doc_.anzpoly) doc_.polys[std::size_t(k)].selected = true;
    return true;
}
