// Model, template and layout files: reading, writing and change detection
// of the Model record. A model is one INI text file that names every
// setting by key and every source, button, curve kind, template and
// protocol by its display name. The reader, writer, templates and layout
// live in config/model_read.cpp, model_write.cpp, model_template.cpp and
// model_layout.cpp, sharing config/model_file.h.
#pragma once

#include "common.h"

// Model numbers 1..MAX_MODELS name model files ("models/model%d.ini");
// number 0 is the default model.
enum { MAX_MODELS = 255 };

// Power level names in enum TxPower order ("100uW" .. "150mW").
extern const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST];

// Loads model `model_num` (0 = "models/default.ini") into Model; a missing
// or damaged file leaves a default model. Always returns 1.
u8 CONFIG_ReadModel(u8 model_num);
// Loads the model file `file` (any path) as CONFIG_ReadModel does, with
// the same problem lines; the model checker's entry. 0 for an empty name.
u8 CONFIG_ReadModelFile(const char *file);
// Writes Model to the file of `model_num`, atomically (temporary file beside
// the old one, flushed, renamed over it). 1 on success, 0 on failure (the
// old file is then untouched).
u8 CONFIG_WriteModel(u8 model_num);
// Non-zero when the CRC-32 of Model differs from the one taken at the last
// load or successful save.
u8 CONFIG_IsModelChanged(void);
// Saves the model to Transmitter.current_model's file if it changed.
// Returns 1 when nothing had to be written or the save succeeded, 0 when
// the save failed (the model then still counts as changed).
u8 CONFIG_SaveModelIfNeeded(void);
// Replaces the loaded model by the default model, keeping its number; the
// result counts as changed, so it is saved at the next save.
void CONFIG_ResetModel(void);
// Applies "template/<filename>" on top of the loaded model: 1 on success,
// 0 on a parse error (what was read stays).
u8 CONFIG_ReadTemplate(const char *filename);
// The same for a template file given by its path.
u8 CONFIG_ReadTemplateFile(const char *file);
// Replaces the main-page layout by the one in `filename` (a path relative
// to the file-system root, e.g. "layout/default.ini"): 1 on success, 0 if
// the file had an error or is missing.
u8 CONFIG_ReadLayout(const char *filename);

const char *CONFIG_GetIcon(enum ModelType type);
const char *CONFIG_GetCurrentIcon(void);
// "modelico/<value>" into `name` (24 bytes); names with '/', '\\' or ".."
// are refused (name left empty).
void CONFIG_ParseIconName(char *name, const char *value);
enum ModelType CONFIG_ParseModelType(const char *value);
// "models/default.ini" for 0, else "models/model<n>.ini"; `file` must hold
// at least MODEL_FILE_NAME_LEN bytes.
enum { MODEL_FILE_NAME_LEN = 24 };
void get_model_file(char *file, u8 model_num);

// Name comparison of the model file: case-insensitive, and ' ' equals '_'.
// 0 when equal.
int mapstrcasecmp(const char *s1, const char *s2);

// Layout element fields (struct elem blob: bits 8..0 x, 17..9 y, 21..18 type).
static inline unsigned ELEM_X(const struct elem *e)
{
    return (unsigned)(e->blob[0] | (e->blob[1] << 8)) & 0x1ff;
}
static inline unsigned ELEM_Y(const struct elem *e)
{
    return ((unsigned)(e->blob[1] | (e->blob[2] << 8)) >> 1) & 0x1ff;
}
static inline unsigned ELEM_TYPE(const struct elem *e) { return (e->blob[2] >> 2) & 0x0f; }
static inline int ELEM_USED(const struct elem *e) { return ELEM_X(e) != 0 || ELEM_Y(e) != 0; }
static inline void ELEM_SET(struct elem *e, unsigned x, unsigned y, unsigned type)
{
    u32 v = (x & 0x1ff) | ((y & 0x1ff) << 9) | ((type & 0x0f) << 18);
    e->blob[0] = v & 0xff;
    e->blob[1] = (v >> 8) & 0xff;
    e->blob[2] = (v >> 16) & 0xff;
}

// Test and tooling access: the CRC taken at the last load or save.
u32 CONFIG_ModelCrc(void);
// Forgets the last load (power-on state; used between test scenarios).
void CONFIG_ResetModelState(void);
