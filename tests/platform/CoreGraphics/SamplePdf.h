// Test PDFs made with cairo's PDF surface, for the tests and the
// benchmarks of the graphics layer.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>
#include <string>

namespace vdk_test {

// The bytes of a one-page PDF of width x height points that `draw` paints
// (in cairo's own y-down page space).
inline std::string MakePdf(double width, double height, const std::function<void(cairo_t*)>& draw) {
  std::string bytes;
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, width, height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2020-01-01T00:00:00Z");
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

// A hand-written one-page PDF: `pageEntries` go into the page's dictionary
// (its /MediaBox, and a /CropBox or /Rotate when wanted), `content` is the
// page's content stream. poppler rebuilds the missing cross-reference table.
inline std::string HandWrittenPdf(const std::string& pageEntries, const std::string& content) {
  return "%PDF-1.4\n"
         "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R " +
         pageEntries +
         " /Contents 4 0 R >> endobj\n"
         "4 0 obj << /Length " +
         std::to_string(content.size()) + " >> stream\n" + content +
         "endstream endobj\n"
         "trailer << /Size 5 /Root 1 0 R >>\n%%EOF\n";
}

// A letter page with shapes, text and a gradient: something of everything.
inline void DrawSamplePage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.95, 0.9, 0.8);
  cairo_rectangle(cr, 36, 36, 540, 720);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_rectangle(cr, 72, 72, 200, 100);  // near the top left
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.1, 0.3, 0.9, 0.6);
  cairo_arc(cr, 400, 500, 120, 0, 6.283);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 28);
  for (int line = 0; line < 12; ++line) {
    cairo_move_to(cr, 72, 240 + line * 36.0);
    cairo_show_text(cr, "The quick brown fox jumps over the lazy dog");
  }
  cairo_pattern_t* ramp = cairo_pattern_create_linear(72, 700, 540, 700);
  cairo_pattern_add_color_stop_rgb(ramp, 0, 0, 0.6, 0);
  cairo_pattern_add_color_stop_rgb(ramp, 1, 1, 1, 0);
  cairo_set_source(cr, ramp);
  cairo_rectangle(cr, 72, 680, 468, 50);
  cairo_fill(cr);
  cairo_pattern_destroy(ramp);
}

// A letter as an office would write it: a letterhead with a logo, then a
// full page of 11-point body text.
inline void DrawTextLetterPage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.1, 0.25, 0.55);
  cairo_arc(cr, 90, 80, 30, 0, 6.283);
  cairo_fill(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 20);
  cairo_move_to(cr, 135, 88);
  cairo_show_text(cr, "Kavro Software Ltd");
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 60, 125);
  cairo_line_to(cr, 552, 125);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  static const char* const kLines[] = {
      "Thank you for your letter of the twelfth, and for the details of the installation you describe.",
      "We have looked at the log files you sent and believe the update stopped while the component ran.",
      "The enclosed notes explain how to finish it by hand, and what to keep before you start again.",
      "Should anything remain unclear, our support desk is open on weekdays from nine until five.",
  };
  for (int line = 0; line < 48; ++line) {
    cairo_move_to(cr, 60, 160 + line * 12.5);
    cairo_show_text(cr, kLines[line % 4]);
  }
}

// A letter page with little ink: a heading and one short line of text, so
// that what a renderer costs beyond its drawing shows.
inline void DrawSparsePage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  cairo_move_to(cr, 72, 90);
  cairo_show_text(cr, "Notes");
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_move_to(cr, 72, 120);
  cairo_show_text(cr, "Nothing further to report this week.");
}

}  // namespace vdk_test
