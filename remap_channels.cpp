// Protocol channel-order remapping. Receivers of different protocol
// families expect elevator, aileron, throttle, rudder and gear on the first
// five channels in different orders; when the order changes, everything
// that belongs to one of those channels moves to the channel on which the
// new protocol expects the same function.
#include "remap_channels.h"

#include "config/model.h"
#include "mixer.h"
#include "protocol/interface.h"

// Offsets at which the first five output channels appear in the numbering
// of each kind of reference.
enum { OFFSET_SOURCE = 15, OFFSET_BOX = 33, OFFSET_BAR = 1 };

static void _map_inp(const unsigned *chmap, u8 *val, int offset)
{
    for (unsigned j = 0; j < PROTO_MAP_LEN; j++) {
        if (*val == offset + (int)j) {
            *val = (u8)(offset + (int)chmap[j]);
            return;
        }
    }
}

static void map_inp(const unsigned *chmap, u8 *val)
{
    _map_inp(chmap, val, OFFSET_SOURCE);
}

void RemapChannelsForProtocol(const u8 *oldmap)
{
    const u8 *newmap = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    if (!oldmap || !newmap || oldmap == newmap)
        return;

    // chmap[i]: the new channel of the function old channel i carried.
    unsigned chmap[PROTO_MAP_LEN];
    for (unsigned i = 0; i < PROTO_MAP_LEN; i++) {
        chmap[i] = i;
        for (unsigned j = 0; j < PROTO_MAP_LEN; j++) {
            if (newmap[j] == oldmap[i]) {
                chmap[i] = j;
                break;
            }
        }
    }

    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        struct Mixer *mix = &Model.mixers[i];
        if (mix->src == 0)
            break;
        if (mix->dest < PROTO_MAP_LEN)
            mix->dest = (u8)chmap[mix->dest];
    }

    u8 templates[PROTO_MAP_LEN];
    struct Limit limits[PROTO_MAP_LEN];
    u8 safety[PROTO_MAP_LEN];
    memcpy(templates, Model.templates, sizeof(templates));
    memcpy(limits, Model.limits, sizeof(limits));
    memcpy(safety, &Model.safety[OFFSET_SOURCE], sizeof(safety));
    for (unsigned j = 0; j < PROTO_MAP_LEN; j++) {
        Model.templates[chmap[j]] = templates[j];
        memcpy(&Model.limits[chmap[j]], &limits[j], sizeof(limits[j]));
        Model.safety[OFFSET_SOURCE + chmap[j]] = safety[j];
    }

    for (unsigned i = 0; i < NUM_TRIM_SLOTS; i++) {
        map_inp(chmap, &Model.trims[i].src);
        map_inp(chmap, &Model.trims[i].sw);
    }
    for (unsigned i = 0; i < NUM_MODEL_TIMERS; i++) {
        map_inp(chmap, &Model.timer[i].src);
        map_inp(chmap, &Model.timer[i].resetsrc);
    }
    for (unsigned i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        switch (ELEM_TYPE(e)) {
        case ELEM_TOGGLE: _map_inp(chmap, &e->src, OFFSET_SOURCE); break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: _map_inp(chmap, &e->src, OFFSET_BOX); break;
        case ELEM_BAR: _map_inp(chmap, &e->src, OFFSET_BAR); break;
        default: break;
        }
    }
    MIXER_SetMixers(NULL, 0);
}
