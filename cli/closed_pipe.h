#pragma once

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// process with its temporary files left behind. Instead the signal is only
// noted: the write then fails as any other would, and the run can tell the
// user that the pipe was closed rather than that the disk is full.

// Installs the SIGPIPE handler.
void WatchForClosedPipes();

// True once a write has met a closed pipe.
bool PipeWasClosed();
