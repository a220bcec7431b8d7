// The program's own folder against a job's source, through the one rule that judges a target.
#include "wizard/rules/OwnFolderOnSource.h"

#include "engine/writer/TargetOnSource.h"

bool OwnFolderLiesOnSource(const std::string& folder, const DeviceListItem& source) {
    return IsPathOnSource(folder, PlaceOfSource(source));
}

bool OwnFolderLiesOnSourcePath(const std::string& folder, const std::string& sourcePath) {
    SourcePlace place;
    AddSourcePath(place, sourcePath);
    return IsPathOnSource(folder, place);
}
