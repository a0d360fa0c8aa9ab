// The display as a device of the host: opening and closing it in the host window (window size,
// sizing border, desktop full screen and back), Flip's present, and the window's repaints.
#pragma once

namespace kx {

class GraphicsDevice;
class HostSystem;

// Opens the display in the host window; null when one is open already or it cannot be opened.
// flags: bit 0 windowed, bit 1 scaled.
GraphicsDevice* openDisplay(HostSystem& host, int width, int height, int depth, int driver,
                            int flags);
// Closes the display if it is the host's.
void closeDisplay(HostSystem& host, GraphicsDevice* device);
// Flip's work: pump, show the back buffer (paced with vwait), pump.
void presentDisplay(HostSystem& host, bool vwait);

}  // namespace kx
