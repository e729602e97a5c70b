// The one place where what the features provide is handed to the main frame (FrameFeatures). The
// application calls wireFeatures at start-up; a feature that gets built adds its slot's assignment here
// and leaves featuresNotBuilt.
#pragma once

#include <string_view>
#include <vector>

namespace velmo {

class MainFrame;

void wireFeatures(MainFrame& frame);

// The slots of FrameFeatures that stay empty because their feature is not built yet. The frame does not
// call them, and the commands they serve are disabled.
const std::vector<std::string_view>& featuresNotBuilt();

} // namespace velmo
