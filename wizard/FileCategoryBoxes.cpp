// The category rules of the file page: checking a whole category clears the others, and the last checked box of a
// group cannot be cleared, so some kind of file stays chosen.
#include "wizard/FileCategoryBoxes.h"

namespace {

// Turns a click on one category box into the changes it forces on the others. Click protects a
// last choice by disabling its box, and its result tells the caller whether to apply the filter.
// Load and Store exchange just All File and the three categories with the mode page, so a partly
// chosen group is stored as off. The loops rely on the id layout: each category is followed
// directly by its three subtypes.
constexpr int kCategories[3] = {kBoxPhoto, kBoxAudio, kBoxVideo};

int CategoryOf(int id) {
    for (int c : kCategories) {
        // For example, 1061 lies within 1059 to 1062 and gives 1059, the audio category.
        if (id >= c && id <= c + 3) return c;
    }
    return 0;
}

}  // namespace

FileCategoryBoxes::FileCategoryBoxes() {
    enabled.fill(true);
    Load({});
}

void FileCategoryBoxes::Load(const CategorySwitches& s) {
    // Photo, audio, video must keep the order of kCategories, since on[k + 1] is applied to
    // kCategories[k].
    const int on[4] = {s.all, s.photo, s.audio, s.video};
    checked[Index(kBoxAllFile)] = on[0] != 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 4; ++i) checked[Index(kCategories[k] + i)] = on[k + 1] != 0;
    }
}

CategorySwitches FileCategoryBoxes::Store() const {
    return {Checked(kBoxAllFile) ? 1 : 0, Checked(kBoxAudio) ? 1 : 0, Checked(kBoxPhoto) ? 1 : 0, Checked(kBoxVideo) ? 1 : 0};
}

bool FileCategoryBoxes::AnyChecked() const {
    for (bool c : checked) {
        if (c) return true;
    }
    return false;
}

CategoryFilter FileCategoryBoxes::Filter() const {
    const auto f = [this](int id) { return Checked(id) ? 1u : 0u; };
    // Audio comes before photo here, unlike in the box ids, so checked cannot be copied straight
    // across.
    return {f(kBoxAllFile), f(kBoxAudio), f(kBoxMp3),   f(kBoxWav), f(kBoxAudioOther), f(kBoxPhoto),    f(kBoxJpg),
            f(kBoxPng),     f(kBoxPhotoOther), f(kBoxVideo), f(kBoxMp4), f(kBoxMov),     f(kBoxVideoOther)};
}

bool FileCategoryBoxes::Click(int id, bool nowChecked) {
    if (id < kBoxAllFile || id > kBoxVideoOther) return false;
    const auto set = [this](int box, bool check, bool enable) {
        checked[Index(box)] = check;
        enabled[Index(box)] = enable;
    };
    const auto clearGroup = [&](int category) {
        for (int i = 0; i < 4; ++i) set(category + i, false, true);
    };
    checked[Index(id)] = nowChecked;
    if (id == kBoxAllFile) {
        if (!nowChecked) return false;
        for (int box = kBoxPhoto; box <= kBoxVideoOther; ++box) set(box, true, true);
        // Locked while on; a click on another box clears it and enables it again.
        enabled[Index(kBoxAllFile)] = false;
        return true;
    }
    const int category = CategoryOf(id);
    set(kBoxAllFile, false, true);
    if (id == category) {
        if (nowChecked) {
            for (int c : kCategories) {
                if (c != category) clearGroup(c);
            }
            enabled[Index(category)] = false;
            for (int i = 1; i < 4; ++i) checked[Index(category + i)] = true;
        } else {
            // Starting from All File, clearing Photo leaves Audio and Video, both free; clearing
            // Audio next finds one category left and locks Video.
            int others = 0;
            int last = 0;
            for (int c : kCategories) {
                if (c != category && Checked(c)) {
                    ++others;
                    last = c;
                }
            }
            if (others == 1) enabled[Index(last)] = false;
            for (int i = 1; i < 4; ++i) set(category + i, false, true);
        }
        return true;
    }
    // A subtype click narrows the choice to its own group: from All File, clearing Jpg leaves Png
    // and the other photo box.
    for (int c : kCategories) {
        if (c != category) clearGroup(c);
    }
    int siblings[2];
    int n = 0;
    for (int i = 1; i < 4; ++i) {
        if (category + i != id) siblings[n++] = category + i;
    }
    if (nowChecked) {
        // The third checked subtype completes the group, so its category is checked and locked;
        // until then it stays clear and clickable.
        const bool whole = Checked(siblings[0]) && Checked(siblings[1]);
        set(category, whole, !whole);
        // Either sibling may have been locked as the last one left; now that another is checked,
        // it may be cleared again.
        enabled[Index(siblings[0])] = enabled[Index(siblings[1])] = true;
        return true;
    }
    set(category, false, true);
    const int on = (Checked(siblings[0]) ? 1 : 0) + (Checked(siblings[1]) ? 1 : 0);
    // Nothing is left checked in the group, so the caller is told not to apply the filter.
    if (on == 0) return false;
    if (on == 1) enabled[Index(Checked(siblings[0]) ? siblings[0] : siblings[1])] = false;
    return true;
}
