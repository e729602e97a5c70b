// The one place where what the features provide is handed to the main frame (FrameFeatures). The
// application calls wireFeatures at start-up and it fills every slot.
#pragma once

namespace velmo {

class MainFrame;
struct SiteFeatures;

// `site` holds the address bar and favourites menu the slots use; it must outlive the frame's use.
void wireFeatures(MainFrame& frame, SiteFeatures& site);

} // namespace velmo
