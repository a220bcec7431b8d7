// Scroll positions, picture placement and the refresh throttle of the preview.
#include "views/preview/PreviewScroll.h"

#include <algorithm>

namespace velta::views {

// Works out scroll positions and picture rectangles from plain integers. SetRange and SetPage both
// end in SetPosition, so the position is clamped again whenever its limits change. Requested only
// proposes a position and stores nothing.
void ScrollState::SetRange(int min, int max) {
    minimum = min;
    maximum = std::max(min, max);
    SetPosition(position);
}

void ScrollState::SetPage(int p) {
    page = std::clamp(p, 0, maximum - minimum + 1);
    SetPosition(position);
}

// Range 0 to 99 with page 10 ends at 90. The inner max covers a page left larger than a range that
// has since shrunk.
int ScrollState::LastPosition() const { return page > 0 ? std::max(minimum, maximum - page + 1) : maximum; }

void ScrollState::SetPosition(int p) { position = std::clamp(p, minimum, LastPosition()); }

int ScrollState::Requested(int request, int track) const {
    switch (request) {
    case SB_LINEUP: return position > minimum ? position - 1 : position;
    case SB_LINEDOWN: return position < maximum ? position + 1 : position;
    case SB_PAGEUP: return std::max(minimum, position - page);
    // May lie beyond LastPosition; SetPosition cuts it back.
    case SB_PAGEDOWN: return std::min(maximum, position + page);
    case SB_THUMBTRACK: return track;
    case SB_TOP: return minimum;
    case SB_BOTTOM: return maximum;
    default: return position;
    }
}

PixelRect BestFitRect(int w, int h, int cw, int ch) {
    if (w <= cw && h <= ch) return {(cw - w) / 2, (ch - h) / 2, w, h};
    if (cw <= 0 || ch <= 0) return {};
    const float widthRatio = static_cast<float>(w) / static_cast<float>(cw);
    const float heightRatio = static_cast<float>(h) / static_cast<float>(ch);
    // The larger ratio sets the scale. A 400 x 200 picture in a 200 x 200 client has ratios 2 and
    // 1, so scaled is 100 and the result is 198 x 98 at (1, 51).
    if (heightRatio < widthRatio) {
        const int scaled = static_cast<int>(heightRatio * static_cast<float>(ch) / widthRatio);
        return {1, (ch - scaled) / 2 + 1, cw - 2, scaled - 2};
    }
    const int scaled = static_cast<int>(widthRatio * static_cast<float>(cw) / heightRatio);
    return {(cw - scaled) / 2 + 1, 1, scaled - 2, ch - 2};
}

ActualSizePlacement ActualSizeRect(int w, int h, int cw, int ch, int offsetX, int offsetY) {
    ActualSizePlacement p;
    p.sourceX = std::clamp(offsetX, 0, std::max(0, w));
    p.sourceY = std::clamp(offsetY, 0, std::max(0, h));
    const int sw = std::max(0, std::min(w - p.sourceX, cw));
    const int sh = std::max(0, std::min(h - p.sourceY, ch));
    // An 800 wide picture at offset 700 in a 300 wide client leaves sw 100, drawn from x 100.
    p.destination = {sw < cw ? (cw - sw) / 2 : 0, sh < ch ? (ch - sh) / 2 : 0, sw, sh};
    return p;
}

}  // namespace velta::views
