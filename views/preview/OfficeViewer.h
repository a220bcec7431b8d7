// Word and Excel documents go to the maker's outside viewer "Plenvix" beside the program.
#pragma once

#include <string>

#include "platform/ui/ExternalViewer.h"

namespace velta::views {

inline constexpr const char* kOfficeViewerName = "Plenvix";

// The viewer's argument: the temporary path and the display name joined by "|".
std::string OfficeViewerArgument(const std::string& tempPath, const std::string& displayName);

// Runs the viewer beside the program on the temporary file and waits for it; unless skipCheck, only for a
// compound document. Nothing happens when the viewer is not there.
velta::ui::ViewerRun OpenInExternalViewer(const std::string& tempPath, const std::string& displayName, bool skipCheck,
                                          velta::ui::IViewerWindowFinder* finder = nullptr,
                                          const std::string& viewerFolder = {});

}  // namespace velta::views
