// The scroll arithmetic of the preview windows, the best-fit rectangle of a picture and the refresh throttle,
// as plain values so they are checked without a screen.
#pragma once

#include <cstdint>

namespace velta::views {

// Scroll requests, with the platform's values.
enum ScrollRequest : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// A scroll bar's range, page and position as the platform keeps them: the position never passes
// maximum - page + 1 once a page is set.
struct ScrollState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;

    void SetRange(int min, int max);
    void SetPage(int p);
    void SetPosition(int p);
    int LastPosition() const;
    // The new position for a request (track: the thumb's position for SB_THUMBTRACK).
    int Requested(int request, int track) const;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Where a picture of w x h is drawn in a client of cw x ch: 1:1 and centred when it fits (or when bestFit is
// off, the part from the offsets), else scaled down to fit, inset by one pixel, never enlarged.
PixelRect BestFitRect(int w, int h, int cw, int ch);
// The 1:1 destination and the source origin of the actual-size painting.
struct ActualSizePlacement {
    PixelRect destination;
    int sourceX = 0;
    int sourceY = 0;
};
ActualSizePlacement ActualSizeRect(int w, int h, int cw, int ch, int offsetX, int offsetY);

// At most one refresh every 100 ms of a wrapping millisecond tick; a forced refresh always goes.
class RefreshThrottle {
public:
    static constexpr uint32_t kIntervalMs = 100;
    bool Due(uint32_t now) const { return now - m_last >= kIntervalMs; }
    void Mark(uint32_t now) { m_last = now; }
    void Reset() { m_last = 0; }

private:
    uint32_t m_last = 0;
};

}  // namespace velta::views
