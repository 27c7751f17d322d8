// Bar graphs (horizontal, vertical) and trim position indicators.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Shows a value as a filled bar or as a marker on a trim scale. Creating a graph clears the
// caller's struct, links it into the GUI and stores the callback with its data pointer, so that
// data must stay valid as long as the graph is drawn. Each draw asks the callback for the current
// value, clamps it to the range and turns it into a pixel offset with one shared scaling function.
guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                                s16 min, s16 max, u8 direction,
                                s32 (*Callback)(void *data), void *cb_data)
{
    struct guiHeader *obj = &graph->header;
    memset(graph, 0, sizeof(*graph));
    obj->box = {x, y, width, height};
    obj->Type = BarGraph;
    obj->flags &= ~(OBJF_TRANSPARENT | OBJF_SELECTABLE);
    connect_object(obj);
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->CallBack = Callback;
    graph->cb_data = cb_data;
    return obj;
}

// s * (v - min) / (max - min); an empty range (max <= min) maps everything
// to the start instead of dividing by zero.
static int scale(int s, int v, int min, int max)
{
    if (max <= min)
        return 0;
    return s * (v - min) / (max - min);
}

// With h = 10 the ticks cover rows y - 1 and y, then y + 9 and y + 10, so each reaches one pixel
// outside the box.
static void draw_trim_tick_v(int col, int y, int h)
{
    // 2-pixel ticks straddling the top and bottom edges.
    LCD_DrawFastVLine(col, y - 1, 2, 1);
    LCD_DrawFastVLine(col, y - 1 + h, 2, 1);
}

static void draw_trim_tick_h(int row, int x, int w)
{
    LCD_DrawFastHLine(x - 1, row, 2, 1);
    LCD_DrawFastHLine(x - 1 + w, row, 2, 1);
}

void GUI_DrawBarGraph(struct guiHeader *obj)
{
    guiBarGraph_t *graph = (guiBarGraph_t *)obj;
    const int x = obj->box.x, y = obj->box.y, w = obj->box.width, h = obj->box.height;
    const int min = graph->min, max = graph->max;
    // Relies on the trim directions being numbered from TRIM_HORIZONTAL upward, with the bar
    // directions below it.
    const int is_trim = graph->direction >= TRIM_HORIZONTAL;
    const struct disp_bargraph *colors = is_trim ? &Display.trim : &Display.bargraph;

    LCD_DrawRect(x, y, w, h, colors->outline_color);

    s32 v = graph->CallBack ? graph->CallBack(graph->cb_data) : 0;
    // Clamping keeps the scaled offset within 0..s, so neither a fill nor a marker can leave the
    // box.
    if (v < min)
        v = min;
    if (v > max)
        v = max;
    const u16 bar_color = 1;
    const int ix = x + 1, iy = y + 1;
    // A box of 2 pixels or less has no interior; 0 avoids a negative size.
    const int iw = w > 2 ? w - 2 : 0, ih = h > 2 ? h - 2 : 0;

    switch (graph->direction) {
    case BAR_HORIZONTAL: {
        // With w = 100 and a range of 0..100, value 50 gives 98 * 50 / 100 = 49 filled columns;
        // the other 49 are cleared.
        int f = scale(iw, v, min, max);
        LCD_FillRect(ix, iy, f, ih, bar_color);
        if (Display.flags & BAR_TRANSPARENT)
            GUI_DrawBackground(ix + f, iy, iw - f, ih);
        else
            LCD_FillRect(ix + f, iy, iw - f, ih, colors->bg_color);
        break;
    }
    case BAR_VERTICAL: {
        int f = scale(ih, v, min, max);
        // Rows count downward, so the bar starts f rows above the bottom edge and grows up.
        LCD_FillRect(ix, iy + ih - f, iw, f, bar_color);
        if (Display.flags & BAR_TRANSPARENT)
            GUI_DrawBackground(ix, iy, iw, ih - f);
        else
            LCD_FillRect(ix, iy, iw, ih - f, colors->bg_color);
        break;
    }
    case TRIM_HORIZONTAL:
    case TRIM_INVHORIZONTAL: {
        const int inv = graph->direction == TRIM_INVHORIZONTAL;
        const int s = w - 1;
        GUI_DrawBackground(ix, iy, iw, ih);
        draw_trim_tick_v(x + s / 2, y, h);
        // A symmetric range beyond 100 gets extra ticks at +-100. With s = 100 and a range of
        // +-150 they fall at offsets 83 and 16.
        if (max > 100 && max <= 200 && (min == -max)) {
            u8 c1 = (u8)scale(s, 100, min, max);
            u8 c2 = (u8)scale(s, -100, min, max);
            draw_trim_tick_v(inv ? x + s - c1 : x + c1, y, h);
            draw_trim_tick_v(inv ? x + s - c2 : x + c2, y, h);
        }
        int off = scale(s, v, min, max);
        int col = inv ? x + s - off : x + off;
        // At the exact middle of the range the marker is three pixels thick, which makes a centred
        // trim easy to see.
        if (v == (max + min) / 2)
            LCD_FillRect(col - 1, y, 3, h, bar_color);
        else
            LCD_DrawFastVLine(col, y, h, bar_color);
        break;
    }
    case TRIM_VERTICAL: {
        const int s = h - 1;
        GUI_DrawBackground(ix, iy, iw, ih);
        draw_trim_tick_h(y + s / 2, x, w);
        if (max > 100 && max <= 200 && (min == -max)) {
            u8 c1 = (u8)scale(s, 100, min, max);
            u8 c2 = (u8)scale(s, -100, min, max);
            draw_trim_tick_h(y + s - c1, x, w);
            draw_trim_tick_h(y + s - c2, x, w);
        }
        // Subtracting from the bottom row puts max at y and min at y + h - 1.
        int row = y + s - scale(s, v, min, max);
        if (v == (max + min) / 2)
            LCD_FillRect(x, row - 1, w, 3, bar_color);
        else
            LCD_DrawFastHLine(x, row, w, bar_color);
        break;
    }
    default:
        break;
    }
}
