// What the wizard sheet shows for each page: which buttons, the Next caption and the title.
#pragma once

#include <string>

struct ButtonLook {
    bool visible = false;
    bool enabled = false;
};

struct SheetPageLook {
    ButtonLook home, back, next;
    int nextCaptionId = 0;
    ButtonLook loadSession, saveSession, deepScan;
    std::string title;
};

// The look of page index under the recovery mode chosen on the mode page; an index outside 0..7 looks like page 0.
SheetPageLook SheetLookForPage(int pageIndex, int recoveryMode);
