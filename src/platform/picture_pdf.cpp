// The vector picture's PDF writer: a landscape A4 page drawn by cairo, its
// text real text in a monospace font.
#include "platform/picture_backends.h"

#include "platform/cairo_loader.h"
#include "platform/font.h"

#include <algorithm>

struct pic_pdf {
    const cairo_api *cg; // the cairo functions
    std::string bytes;   // what the surface has written so far
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;
    int font_scale = 1;
    // Where a glyph sits in a screen cell.
    double glyph_dx = 0;
    double baseline = 0;
};

namespace
{

cairo_status_t collect(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<pic_pdf *>(closure)->bytes.append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void use_colour(pic_pdf *p, pic_rgb c)
{
    p->cg->set_source_rgb(p->cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
}

// The monospace font sized so that a capital is as tall as the screen
// font's (7 of its 8 rows) and standing on row 7, and widened so that one
// letter fills one cell: the text then reads as the screen's does, and a
// viewer picks it out in words.
void choose_font(pic_pdf *p)
{
    const double s = p->font_scale;
    p->cg->select_font_face(p->cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    p->cg->set_font_size(p->cr, 1.0);
    cairo_text_extents_t h{};
    p->cg->text_extents(p->cr, "H", &h);
    const double tall = h.height > 0 ? 7 * s / h.height : 9.6 * s;
    const double wide = h.x_advance > 0 ? FONT_WIDTH * s / h.x_advance : tall;
    const cairo_matrix_t m = {wide, 0, 0, tall, 0, 0};
    p->cg->set_font_matrix(p->cr, &m);
    p->glyph_dx = 0;
    p->baseline = 7 * s;
}

} // namespace

pic_pdf *pdf_begin(const pic_vector_setup &setup, std::string *error)
{
    const char *why = nullptr;
    const cairo_api *cg = cairo_load(&why);
    if (!cg) {
        *error = why;
        return nullptr;
    }
    auto *p = new pic_pdf;
    p->cg = cg;
    p->font_scale = setup.font_scale;
    const int w = setup.width, h = setup.height;
    // Landscape A4 in points; the picture as large as fits, centred.
    const double page_w = 841.89, page_h = 595.28;
    p->surface = p->cg->pdf_surface_create_for_stream(collect, p, page_w, page_h);
    p->cr = p->cg->create(p->surface);
    const double scale = std::min(page_w / w, page_h / h);
    p->cg->translate(p->cr, (page_w - w * scale) / 2, (page_h - h * scale) / 2);
    p->cg->scale(p->cr, scale, scale);
    // Nothing is drawn outside the screen, as on screen.
    p->cg->rectangle(p->cr, 0, 0, w, h);
    p->cg->clip(p->cr);
    p->cg->set_line_width(p->cr, 1.0);
    // Square caps reach half a pixel past each end: the end pixels are drawn,
    // and a line that stays on one pixel is that pixel.
    p->cg->set_line_cap(p->cr, CAIRO_LINE_CAP_SQUARE);
    p->cg->set_line_join(p->cr, CAIRO_LINE_JOIN_MITER);
    p->cg->set_fill_rule(p->cr, CAIRO_FILL_RULE_EVEN_ODD);
    choose_font(p);
    return p;
}

void pdf_move_to(pic_pdf *p, int x, int y)
{
    p->cg->move_to(p->cr, x + 0.5, y + 0.5);
}

void pdf_line_to(pic_pdf *p, int x, int y)
{
    p->cg->line_to(p->cr, x + 0.5, y + 0.5);
}

void pdf_paint(pic_pdf *p, pic_rgb c, bool lines, const std::vector<int> &boxes)
{
    use_colour(p, c);
    if (lines)
        p->cg->stroke(p->cr);
    if (boxes.empty())
        return;
    for (size_t i = 0; i < boxes.size(); i += 4)
        p->cg->rectangle(p->cr, boxes[i], boxes[i + 1], boxes[i + 2], boxes[i + 3]);
    // The boxes all run the same way round: the winding rule fills their
    // union, where even-odd would leave holes where two of them overlap.
    p->cg->set_fill_rule(p->cr, CAIRO_FILL_RULE_WINDING);
    p->cg->fill(p->cr);
    p->cg->set_fill_rule(p->cr, CAIRO_FILL_RULE_EVEN_ODD);
}

void pdf_polygon(pic_pdf *p, pic_rgb c, int n, const dev_point *pts)
{
    p->cg->move_to(p->cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (int i = 1; i < n; ++i)
        p->cg->line_to(p->cr, pts[i].x + 0.5, pts[i].y + 0.5);
    p->cg->close_path(p->cr);
    use_colour(p, c);
    p->cg->fill_preserve(p->cr); // the edges belong to the polygon, as on screen
    p->cg->stroke(p->cr);
}

void pdf_text(pic_pdf *p, pic_rgb c, int x, int y, const std::string &text)
{
    const int cell = FONT_WIDTH * p->font_scale;
    const int len = static_cast<int>(text.size());
    use_colour(p, c);
    cairo_glyph_t *glyphs = nullptr;
    int n_glyphs = 0;
    cairo_text_cluster_t *clusters = nullptr;
    int n_clusters = 0;
    cairo_text_cluster_flags_t flags{};
    cairo_scaled_font_t *font = p->cg->get_scaled_font(p->cr);
    if (len == 0 ||
        p->cg->scaled_font_text_to_glyphs(font, 0, 0, text.data(), len, &glyphs, &n_glyphs,
                                          &clusters, &n_clusters, &flags) != CAIRO_STATUS_SUCCESS)
        return;
    // Printable ASCII is one glyph a byte.
    for (int i = 0; i < n_glyphs; ++i) {
        glyphs[i].x = x + static_cast<double>(i) * cell + p->glyph_dx;
        glyphs[i].y = y + p->baseline;
    }
    p->cg->show_text_glyphs(p->cr, text.data(), len, glyphs, n_glyphs, clusters, n_clusters, flags);
    p->cg->glyph_free(glyphs);
    p->cg->text_cluster_free(clusters);
}

bool pdf_end(pic_pdf *p, std::string *bytes, std::string *error)
{
    p->cg->show_page(p->cr);
    p->cg->destroy(p->cr);
    p->cg->surface_finish(p->surface);
    const cairo_status_t status = p->cg->surface_status(p->surface);
    p->cg->surface_destroy(p->surface);
    const bool ok = status == CAIRO_STATUS_SUCCESS;
    if (ok)
        bytes->swap(p->bytes);
    else
        *error = p->cg->status_to_string(status);
    delete p;
    return ok;
}
