// Function graphs: a curve y = f(x) over a grid with axes and marked points.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Stores the value ranges, colours aside, and the callbacks that supply the curve and the points,
// then paints everything afresh on each draw. Drawing goes in layers, each over the one before:
// background, grid, axes, curve, points, outline. Values are scaled to pixels in 64-bit integers,
// and y is subtracted from the bottom edge because screen rows grow downward.
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                               s16 min_x, s16 min_y, s16 max_x, s16 max_y,
                               u16 gridx, u16 gridy,
                               s32 (*Callback)(s32 xval, void *data),
                               u8 (*point_cb)(s16 *x, s16 *y, u8 pos, void *data),
                               u8 (*touch_cb)(s16 x, s16 y, void *data),
                               void *cb_data)
{
    struct guiHeader *obj = &graph->header;
    memset(graph, 0, sizeof(*graph));
    obj->box = {x, y, width, height};
    obj->Type = XYGraph;
    obj->flags &= ~(OBJF_TRANSPARENT | OBJF_SELECTABLE);
    connect_object(obj);
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = gridx;
    graph->grid_y = gridy;
    graph->CallBack = Callback;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->cb_data = cb_data;
    return obj;
}

// a * b / c in 64 bits; 0 for an empty range instead of a division by zero.
static s32 muldiv(s64 a, s64 b, s64 c)
{
    return c ? (s32)(a * b / c) : 0;
}

void GUI_DrawXYGraph(struct guiHeader *obj)
{
    guiXYGraph_t *graph = (guiXYGraph_t *)obj;
    const int x = obj->box.x, y = obj->box.y, w = obj->box.width, h = obj->box.height;
    const int min_x = graph->min_x, max_x = graph->max_x;
    const int min_y = graph->min_y, max_y = graph->max_y;
    const struct disp_xygraph *c = &Display.xygraph;
    // Counts both end values, so -100..100 spans 201.
    const s64 span_x = (s64)max_x + 1 - min_x;
    const s64 span_y = (s64)max_y + 1 - min_y;

    LCD_FillRect(x, y, w, h, c->bg_color);

    // A spacing of 0 means no grid, and would keep the loop below from ever advancing.
    if (graph->grid_x) {
        for (int g = min_x + graph->grid_x; g < max_x; g += graph->grid_x) {
            // Zero can only come up here when it lies strictly inside the range, which is just
            // when the axis is drawn there.
            if (g == 0)
                continue;
            LCD_DrawFastVLine(x + muldiv(g - min_x + 1, w, span_x), y, h, c->grid_color);
        }
    }
    if (graph->grid_y) {
        for (int g = min_y + graph->grid_y; g < max_y; g += graph->grid_y) {
            if (g == 0)
                continue;
            LCD_DrawFastHLine(x, y + h - muldiv(g - min_y + 1, h, span_y), w, c->grid_color);
        }
    }
    if (min_x < 0 && max_x > 0)
        LCD_DrawFastVLine(x + muldiv(w, -min_x, max_x - min_x), y, h, c->axis_color);
    if (min_y < 0 && max_y > 0)
        LCD_DrawFastHLine(x, y + h - muldiv(h, -min_y, max_y - min_y), w, c->axis_color);

    if (graph->CallBack && w > 0) {
        int last_x = 0, last_y = 0;
        for (int i = 0; i < w; i++) {
            // Samples the function once per pixel column: for -100..100 at width 128, column 0
            // reads -100 and column 64 reads 0.
            s32 xval = min_x + muldiv(span_x, i, w);
            s32 yval = graph->CallBack(xval, graph->cb_data);
            // The -1 puts min_y on the bottom row. With height 64 and range 0..100, 100 scales to
            // 63 and lands on the top row. Results within min_y..max_y keep the line inside the
            // box.
            int row = y + h - muldiv((s64)yval - min_y, h, span_y) - 1;
            if (i > 0)
                LCD_DrawLine(last_x, last_y, x + i, row, c->fg_color);
            last_x = x + i;
            last_y = row;
        }
    }

    if (graph->point_cb) {
        s16 px, py;
        // point_cb fills px and py and returns 0 to end the list. The counter is wider than the u8
        // it passes, so the limit of 256 can be reached instead of wrapping to 0.
        for (unsigned pos = 0; pos < 256 && graph->point_cb(&px, &py, (u8)pos, graph->cb_data); pos++) {
            int cx = x + muldiv(px - min_x + 1, w, span_x);
            int cy = y + h - muldiv(py - min_y + 1, h, span_y);
            // Clips the 5x5 marker to the graph. The corners are inclusive: a centre one pixel
            // right of the left edge leaves a width of 4.
            int x0 = cx - 2 < x ? x : cx - 2;
            int y0 = cy - 2 < y ? y : cy - 2;
            int x1 = cx + 2 > x + w - 1 ? x + w - 1 : cx + 2;
            int y1 = cy + 2 > y + h - 1 ? y + h - 1 : cy + 2;
            // A marker wholly outside ends up with its corners crossed and is skipped.
            if (x1 >= x0 && y1 >= y0)
                LCD_FillRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1, c->point_color);
        }
    }

    // An outline colour equal to the background means no outline. It comes last so that the curve
    // and markers cannot cover it.
    if (c->outline_color != c->bg_color)
        LCD_DrawRect(x, y, w, h, c->outline_color);
}
