// ALSA prints its own complaints for every device it cannot open: without a sound card that is
// eight lines at each start, saying nothing the sound kit's one line does not.
#pragma once

// Sends ALSA's messages nowhere from now on; harmless where ALSA is not installed.
void alsa_quiet();
