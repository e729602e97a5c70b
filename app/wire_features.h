// The one place where what the features provide is handed to the main frame (FrameFeatures). The
// application calls wireFeatures at start-up; a feature that gets built adds its slot's assignment here
// and leaves featuresNotBuilt.
#pragma once

#include <string_view>
#include <vector>

namespace velmo {

class MainFrame;
struct SiteFeatures;

// `site` holds the address bar and favourites menu the slots use; it must outlive the frame's use.
void wireFeatures(MainFrame& frame, SiteFeatures& site);

// The slots of FrameFeatures that stay empty because their feature is not built yet. The frame does not
// call them, and the commands they serve are disabled.
const std::vector<std::string_view>& featuresNotBuilt();

} // namespace velmo
