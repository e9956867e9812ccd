#pragma once

// Keeps the process alive where the system would end it for a write: past a file-size limit
// (`ulimit -f`, a quota-like limit) the write fails with "file too large" instead, so the
// checked saves keep the old file and say why, and the log drops the line it could not add.
// Called once at start-up, before anything writes a file.
void IgnoreFileSizeSignal();
