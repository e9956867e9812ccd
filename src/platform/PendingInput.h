#pragma once

// Drops keyboard and mouse input that is still queued, so a key or click meant for the window
// underneath does not land in a modal box that is about to open. Input from the window system
// aimed at a window that the modal then blocks is dropped by Qt itself; this removes what was
// posted to widgets directly. Called before every modal opens (UiPrompts does it).
void DiscardPendingInput();
