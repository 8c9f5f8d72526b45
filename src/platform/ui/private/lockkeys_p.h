// The keyboard's lock indicators, read from the X server where there is
// one. Private to the platform: the status bar uses it.
#pragma once

enum class AfxLockKey { Caps, Num, Scroll };

// Whether the lock is on. Always false without an X display (offscreen,
// Wayland, or a build without Xlib).
bool AfxIsLockKeyOn(AfxLockKey key);
