// Transmitter settings file "tx.ini": the handset's own settings.
#pragma once

#include "common.h"

// Defaults, hardware file, "tx.ini", CRC, voice table.
void CONFIG_LoadTx(void);
// Writes "tx.ini" atomically. 1 on success, 0 on failure ("Couldn't open
// tx.ini" or a failed write; the old file is then untouched).
u8 CONFIG_WriteTx(void);
// Writes "tx.ini" if Transmitter changed since the last load or successful
// save. 1 when nothing had to be written or the write succeeded, else 0.
u8 CONFIG_SaveTxIfNeeded(void);
// Non-zero when Transmitter differs from the last load or save.
u8 CONFIG_IsTxChanged(void);
