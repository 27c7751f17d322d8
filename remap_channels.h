// Moving a model's settings between output channels 1..5 when the protocol
// expects the stick functions in another order.
#pragma once

#include "common.h"

// Moves everything of channels 1..5 from the order `oldmap` (five input
// numbers) to the order of Model.protocol. Does nothing when `oldmap` is
// null, the protocol has no order, or both are the same array.
void RemapChannelsForProtocol(const u8 *oldmap);
