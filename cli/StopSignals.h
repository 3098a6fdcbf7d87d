// SIGINT and SIGTERM end a search in order: the handler only notes the signal, the search sees
// it at its next stop check and prints what it has found.
#pragma once

// From now on SIGINT and SIGTERM are noted instead of ending the process.
void CatchStopSignals();

// The first signal noted (SIGINT or SIGTERM), or 0. Safe on any thread.
int CaughtStopSignal();
