// How many bytes the last operation of the function library put into its data buffer, its
// snr buffer and its status byte. Each operation clears all three first. Not exported: the
// automation object reads them right after its own operation.
#pragma once

namespace reader::ops {

int GetBufferLength();
int GetSnrLength();
int GetStatusLength();

}  // namespace reader::ops
