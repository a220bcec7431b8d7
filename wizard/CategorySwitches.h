// The four file-category switches of the mode page and the rules its tiles follow.
#pragma once

#include <array>

// All, Audio, Photo, Video; 1 on, 0 off.
struct CategorySwitches {
    int all = 1;
    int audio = 1;
    int photo = 1;
    int video = 1;
    bool AnyOn() const { return all != 0 || audio != 0 || photo != 0 || video != 0; }
    bool operator==(const CategorySwitches&) const = default;
};

// The tiles: ticked and unticked one per category.
inline constexpr int kTileAllTicked = 1046;
inline constexpr int kTileAllUnticked = 1047;
inline constexpr int kTileAudioTicked = 1048;
inline constexpr int kTileAudioUnticked = 1049;
inline constexpr int kTilePhotoTicked = 1050;
inline constexpr int kTilePhotoUnticked = 1051;
inline constexpr int kTileVideoTicked = 1052;
inline constexpr int kTileVideoUnticked = 1053;

// The switches after a click on tile id; other ids change nothing.
CategorySwitches ClickCategoryTile(CategorySwitches switches, int tileId);
// Whether tile id is the visible one of its pair.
bool IsCategoryTileShown(const CategorySwitches& switches, int tileId);
