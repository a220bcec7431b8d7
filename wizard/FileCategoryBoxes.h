// The file page's thirteen category boxes and the rules that keep at least one kind of file chosen.
#pragma once

#include <array>

#include "views/filters/CategoryFilter.h"
#include "wizard/CategorySwitches.h"

// Box ids, in the order the page shows them.
inline constexpr int kBoxAllFile = 1054;
inline constexpr int kBoxPhoto = 1055;
inline constexpr int kBoxJpg = 1056;
inline constexpr int kBoxPng = 1057;
inline constexpr int kBoxPhotoOther = 1058;
inline constexpr int kBoxAudio = 1059;
inline constexpr int kBoxMp3 = 1060;
inline constexpr int kBoxWav = 1061;
inline constexpr int kBoxAudioOther = 1062;
inline constexpr int kBoxVideo = 1063;
inline constexpr int kBoxMp4 = 1064;
inline constexpr int kBoxMov = 1065;
inline constexpr int kBoxVideoOther = 1066;
inline constexpr int kCategoryBoxCount = 13;

struct FileCategoryBoxes {
    std::array<bool, kCategoryBoxCount> checked{};
    std::array<bool, kCategoryBoxCount> enabled{};

    FileCategoryBoxes();
    bool Checked(int id) const { return checked[Index(id)]; }
    bool Enabled(int id) const { return enabled[Index(id)]; }
    static int Index(int id) { return id - kBoxAllFile; }

    // The four category boxes from the mode page's switches, each subtype as its category.
    void Load(const CategorySwitches& switches);
    // All File, Audio, Photo and Video as the mode page keeps them.
    CategorySwitches Store() const;
    // The user set box id to nowChecked; the other boxes follow the rules. True when the filter is to be applied.
    bool Click(int id, bool nowChecked);
    // The flags in the order the tree and the list hold them.
    CategoryFilter Filter() const;
    bool AnyChecked() const;
};
