// The two writers behind the vector picture: PDF drawn by cairo, and SVG
// written by our own small writer (cairo's SVG turns text into outlines, so
// that the text of a picture could not be searched or selected). The vector
// picture (platform/picture.cpp) decides what is drawn; these only write it.
#pragma once

#include "platform/picture.h"

#include <string>
#include <vector>

// A colour as 8-bit red, green, blue.
using pic_rgb = const uint8_t *;

// ---------------------------------------------------------------- PDF (cairo)

struct pic_pdf;
// Null when cairo cannot be had, with the reason in *error.
pic_pdf *pdf_begin(const pic_vector_setup &setup, std::string *error);
void pdf_move_to(pic_pdf *pdf, int x, int y); // to the centre of pixel x, y
void pdf_line_to(pic_pdf *pdf, int x, int y);
// Strokes the lines given since the last paint (when there are any) and fills
// the boxes (x, y, w, h each), all in colour c.
void pdf_paint(pic_pdf *pdf, pic_rgb c, bool lines, const std::vector<int> &boxes);
void pdf_polygon(pic_pdf *pdf, pic_rgb c, int n, const dev_point *pts);
// Printable ASCII, one character a cell, from the cell's top left corner x, y.
void pdf_text(pic_pdf *pdf, pic_rgb c, int x, int y, const std::string &text);
// The file's bytes in *bytes; false with the reason in *error. Frees pdf.
bool pdf_end(pic_pdf *pdf, std::string *bytes, std::string *error);

// ---------------------------------------------------------------- SVG

struct pic_svg;
pic_svg *svg_begin(const pic_vector_setup &setup);
void svg_move_to(pic_svg *svg, int x, int y);
void svg_line_to(pic_svg *svg, int x, int y);
void svg_paint(pic_svg *svg, pic_rgb c, bool lines, const std::vector<int> &boxes);
void svg_polygon(pic_svg *svg, pic_rgb c, int n, const dev_point *pts);
// Any bytes: UTF-8 characters are kept, other bytes outside printable ASCII
// are written as U+FFFD.
void svg_text(pic_svg *svg, pic_rgb c, int x, int y, const std::string &text);
// The document; frees svg.
std::string svg_end(pic_svg *svg);

// The bytes of text as XML character data or attribute value: &, <, >, and
// quotes escaped, valid UTF-8 characters kept, and every other byte outside
// printable ASCII (controls, which XML cannot hold, and bytes of other
// encodings) as U+FFFD.
std::string svg_escape(const std::string &text);
