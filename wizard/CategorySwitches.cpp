// The category tiles: All is on exactly when Audio, Photo and Video are.
#include "wizard/CategorySwitches.h"

namespace {

int* SwitchOf(CategorySwitches& s, int tileId) {
    switch (tileId) {
    case kTileAudioTicked:
    case kTileAudioUnticked: return &s.audio;
    case kTilePhotoTicked:
    case kTilePhotoUnticked: return &s.photo;
    case kTileVideoTicked:
    case kTileVideoUnticked: return &s.video;
    default: return nullptr;
    }
}

}  // namespace

CategorySwitches ClickCategoryTile(CategorySwitches s, int tileId) {
    if (tileId == kTileAllTicked || tileId == kTileAllUnticked) {
        const int on = tileId == kTileAllUnticked ? 1 : 0;
        s.all = s.audio = s.photo = s.video = on;
        return s;
    }
    int* sw = SwitchOf(s, tileId);
    if (sw == nullptr) return s;
    // The ticked tile of a pair (even id) turns its switch off, the unticked one on.
    *sw = (tileId - kTileAllTicked) % 2 == 0 ? 0 : 1;
    s.all = s.audio != 0 && s.photo != 0 && s.video != 0 ? 1 : 0;
    return s;
}

bool IsCategoryTileShown(const CategorySwitches& s, int tileId) {
    int on = 0;
    switch (tileId) {
    case kTileAllTicked:
    case kTileAllUnticked: on = s.all; break;
    case kTileAudioTicked:
    case kTileAudioUnticked: on = s.audio; break;
    case kTilePhotoTicked:
    case kTilePhotoUnticked: on = s.photo; break;
    case kTileVideoTicked:
    case kTileVideoUnticked: on = s.video; break;
    default: return false;
    }
    const bool ticked = (tileId - kTileAllTicked) % 2 == 0;
    return ticked == (on != 0);
}
