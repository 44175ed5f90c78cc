/*
 * Draws the attendance report as an A4 PDF with cairo and Pango, laying out every line in points
 * while a cursor y moves down the page. TImpl owns the drawing objects and page state, and the
 * public TReportWriter calls ask it for room. Whenever the next rows would pass Bottom, it closes
 * the page with its page number and any every-page footer and sign-off, then opens a new one. The
 * constructor loads fonts from the project's font configuration, and End finishes the surface and
 * checks for write errors, so Pages is final only after End.
 */
#include "suite/servermodule/zkpr42s/ReportPdf.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace vcl::gfx {
extern const char kFontsConf[];  // the project's font configuration (platform/gfx)
}

namespace suite::zkpr42 {

namespace {

// A4 in points; the report is laid out in points.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89, kMargin = 36;
constexpr double kRowHeight = 16, kBodySize = 9, kTitleSize = 16, kCompanySize = 12;
// Together these fill the content width of 595.28 - 2 * 36 = 523.28 points.
constexpr double kColumnWidths[kColumns] = {72, 118, 64, 64, 64, 64, 77};  // sum 523
constexpr const char* kFace = "宋体";

const char* U8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

enum class TAlign { Left, Centre, Right };

}  // namespace

// The destructor releases the objects in reverse order of creation. A constructor that throws
// part-way still frees what it made, because impl_ exists before the first throw.
struct TPdfReport::TImpl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  TReportHeader header;
  // The top of the next line to draw, in points from the top of the page.
  double y = 0;
  int page = 0;
  // departmentsOnPage tells Department whether to start a new page or leave a gap above its
  // heading.
  bool pageOpen = false, departmentsOnPage = false;
  std::string departmentCode, departmentName;

  ~TImpl() {
    if (layout) g_object_unref(layout);
    if (context) g_object_unref(context);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  // Draws `text` in the box from x of width w on the line whose top is `top`; too long a text
  // ends in an ellipsis instead of running into the next cell.
  void Text(double x, double top, double w, const std::string& text, double size, bool bold,
            TAlign align, double lineHeight = kRowHeight) {
    // The font is set afresh on every call because size and weight change between calls on the one
    // shared layout.
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, kFace);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.c_str(), -1);
    // Pango measures in its own units, so widths and sizes are multiplied by PANGO_SCALE.
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, align == TAlign::Left    ? PANGO_ALIGN_LEFT
                                       : align == TAlign::Right ? PANGO_ALIGN_RIGHT
                                                                : PANGO_ALIGN_CENTER);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    // Centres the text vertically in its line, e.g. a layout 12 points high in a 16-point row
    // starts 2 points below `top`.
    cairo_move_to(cr, x, top + (lineHeight - double(height) / PANGO_SCALE) / 2);
    pango_cairo_show_layout(cr, layout);
  }

  void Line(double x0, double y0, double x1, double y1, double width = 0.5) {
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
  }

  double ContentWidth() const { return kPageWidth - 2 * kMargin; }

  double BlockHeight(const std::string (&lines)[3]) const {
    int used = 0;
    for (const std::string& l : lines) used += !l.empty();
    // Allows 13 points per non-empty line plus 6, e.g. two lines need 32; no lines need 0.
    return used ? used * 13.0 + 6 : 0;
  }
  double FooterHeight() const { return BlockHeight(header.footer); }
  double SignOffHeight() const {
    const bool any =
        !header.signOff[0].empty() || !header.signOff[1].empty() || !header.signOff[2].empty();
    // The sign-off takes one 28-point band for all three lines, with text at 4 points and the
    // signing lines at 24.
    return any ? 28 : 0;
  }

  // The lowest line a table row may reach on this page.
  double Bottom() const {
    // Keeps 18 points above the bottom margin free for the page number.
    double bottom = kPageHeight - kMargin - 18;  // the page number
    if (header.footerEveryPage) bottom -= FooterHeight();
    if (header.signOffEveryPage) bottom -= SignOffHeight();
    return bottom;
  }

  void DrawFooter(double top) {
    for (const std::string& l : header.footer) {
      if (l.empty()) continue;
      Text(kMargin, top, ContentWidth(), l, 8, false, TAlign::Left, 13);
      top += 13;
    }
  }

  // The three sign-off lines side by side, each above a line to sign on.
  void DrawSignOff(double top) {
    // Each sign-off line gets a third of the width, less 12 points of space before the next.
    const double w = ContentWidth() / 3;
    for (int i = 0; i < 3; ++i) {
      if (header.signOff[i].empty()) continue;
      Text(kMargin + i * w, top + 4, w - 12, header.signOff[i], kBodySize, false, TAlign::Left);
      Line(kMargin + i * w, top + 24, kMargin + (i + 1) * w - 12, top + 24);
    }
  }

  void ClosePage() {
    // Does nothing when no page is open, so OpenPage can always call it first.
    if (!pageOpen) return;
    double top = kPageHeight - kMargin - 18;
    // Every-page blocks stack upward from the page number, into the space Bottom kept free: the
    // sign-off just above it, then the footer with its thin rule.
    if (header.signOffEveryPage && SignOffHeight() > 0) {
      top -= SignOffHeight();
      DrawSignOff(top);
    }
    if (header.footerEveryPage && FooterHeight() > 0) {
      top -= FooterHeight();
      Line(kMargin, top + 2, kPageWidth - kMargin, top + 2, 0.3);
      DrawFooter(top + 5);
    }
    Text(kMargin, kPageHeight - kMargin - 14, ContentWidth(),
         std::string(U8(u8"第 ")) + std::to_string(page) + U8(u8" 页"), 8, false, TAlign::Centre,
         14);
    cairo_show_page(cr);
    // Marking the page closed keeps a later ClosePage from drawing the bottom blocks and number a
    // second time.
    pageOpen = false;
  }

  void OpenPage() {
    ClosePage();
    ++page;
    pageOpen = true;
    departmentsOnPage = false;
    // For page 1 with four conditions, y goes 36, 56 after the company, 82 after the title, 134
    // after the conditions, 151 after the print date, and 155 below the rule.
    y = kMargin;
    Text(kMargin, y, ContentWidth(), header.company, kCompanySize, false, TAlign::Centre, 18);
    y += 20;
    Text(kMargin, y, ContentWidth(), kReportTitle, kTitleSize, true, TAlign::Centre, 22);
    y += 26;
    // Conditions appear only on the first page; later pages repeat only the company, title and
    // print date.
    if (page == 1) {
      for (const std::string& c : header.conditions) {
        Text(kMargin, y, ContentWidth(), c, kBodySize, false, TAlign::Left, 13);
        y += 13;
      }
    }
    Text(kMargin, y, ContentWidth(), std::string(U8(u8"制表日期: ")) + header.printDate, kBodySize,
         false, TAlign::Right, 13);
    y += 17;
    Line(kMargin, y, kPageWidth - kMargin, y, 1);
    y += 4;
  }

  void Cells(const std::string (&cells)[kColumns], bool bold) {
    double x = kMargin;
    for (int i = 0; i < kColumns; ++i) {
      // Text is inset 3 points on each side of its column; codes and names align left, figures
      // right.
      Text(x + 3, y, kColumnWidths[i] - 6, cells[i], kBodySize, bold,
           i < 2 ? TAlign::Left : TAlign::Right);
      x += kColumnWidths[i];
    }
    y += kRowHeight;
  }

  void DepartmentHead(bool continued) {
    Text(kMargin, y, ContentWidth(),
         std::string(U8(u8"部门: ")) + departmentCode + " " + departmentName +
             (continued ? U8(u8" (续)") : ""),
         10, true, TAlign::Left, 18);
    y += 18;
    std::string captions[kColumns];
    for (int i = 0; i < kColumns; ++i) captions[i] = ColumnCaptions()[i];
    // The grey band is filled first so the captions are drawn over it; the colour goes back to
    // black for all later drawing.
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_rectangle(cr, kMargin, y, ContentWidth(), kRowHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Cells(captions, true);
    // Cells has moved y below the caption row, so this rule underlines the captions.
    Line(kMargin, y, kPageWidth - kMargin, y);
    departmentsOnPage = true;
  }

  // Room for `rows` more rows on this page; otherwise a new page, with the department's
  // heading again when a table is cut.
  void Room(int rows, bool inTable) {
    // With no page open, whether before Begin or after ClosePage, a new page is always started.
    if (pageOpen && y + rows * kRowHeight <= Bottom()) return;
    OpenPage();
    // A table cut by a page break carries the department heading again, marked as continued.
    if (inTable) DepartmentHead(true);
  }
};

TPdfReport::TPdfReport(const std::string& path) : impl_(std::make_unique<TImpl>()) {
  impl_->surface = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
  // A surface that cannot be created is caught here, before any drawing.
  if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS)
    throw EReportError(std::string(U8(u8"报表文件无法建立: ")) + path + ": " +
                       cairo_status_to_string(cairo_surface_status(impl_->surface)));
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE, kReportTitle);
  impl_->cr = cairo_create(impl_->surface);

  FcConfig* config = FcConfigCreate();
  // Fonts are resolved through the embedded configuration; if it cannot be loaded or built, this
  // raises its own error.
  if (!FcConfigParseAndLoadFromMemory(
          config, reinterpret_cast<const FcChar8*>(vcl::gfx::kFontsConf), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    throw EReportError(U8(u8"字型设置无法载入"));
  }
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  FcConfigDestroy(config);
  impl_->context = pango_font_map_create_context(map);
  g_object_unref(map);
  pango_context_set_language(impl_->context, pango_language_from_string("zh-cn"));
  pango_cairo_update_context(impl_->cr, impl_->context);
  impl_->layout = pango_layout_new(impl_->context);
  cairo_set_source_rgb(impl_->cr, 0, 0, 0);
}

TPdfReport::~TPdfReport() = default;

int TPdfReport::Pages() const {
  return impl_->page;
}

void TPdfReport::Begin(const TReportHeader& header) {
  impl_->header = header;
  impl_->OpenPage();
}

void TPdfReport::Department(const std::string& code, const std::string& name) {
  TImpl& r = *impl_;
  r.departmentCode = code;
  r.departmentName = name;
  // With page per department, every department after the first on a page starts a new page.
  if (r.header.pagePerDepartment && r.departmentsOnPage) r.OpenPage();
  // The heading (about two rows), the captions and one row stay together.
  r.Room(4, false);
  // Departments after the first on a page get 6 points of space above their heading.
  r.y += r.departmentsOnPage ? 6 : 0;
  r.DepartmentHead(false);
}

void TPdfReport::Row(const TEmployeeFigures& f) {
  TImpl& r = *impl_;
  // Each row checks room for itself; at a break, the new page repeats the heading before the row.
  r.Room(1, true);
  std::string cells[kColumns];
  RowCells(Utf8Of(f.employee), Utf8Of(f.employeeName), f.present, f.late, f.leave, f.absent,
           f.minutesWorked, cells);
  r.Cells(cells, false);
}

void TPdfReport::DepartmentTotal(const TFigureTotals& t) {
  TImpl& r = *impl_;
  // The subtotal may also move to a new page, with the heading repeated above it.
  r.Room(1, true);
  r.Line(kMargin, r.y, kPageWidth - kMargin, r.y);
  std::string cells[kColumns];
  RowCells(U8(u8"小计"), std::to_string(t.employees) + U8(u8" 人"), t.present, t.late, t.leave,
           t.absent, t.minutesWorked, cells);
  r.Cells(cells, true);
}

void TPdfReport::End(const TFigureTotals& t) {
  TImpl& r = *impl_;
  // Keeps the rule and the grand total row together, with no table heading on a new page.
  r.Room(2, false);
  r.y += 4;
  r.Line(kMargin, r.y, kPageWidth - kMargin, r.y, 1);
  std::string cells[kColumns];
  RowCells(U8(u8"合计"), std::to_string(t.employees) + U8(u8" 人"), t.present, t.late, t.leave,
           t.absent, t.minutesWorked, cells);
  r.Cells(cells, true);
  // Blocks printed once stand after the grand total, on a new page when they do not fit.
  double need = 8;
  // need starts at the 8-point gap, and only blocks not printed on every page add to it, so a need
  // of 8 means nothing is left to draw.
  if (!r.header.footerEveryPage) need += r.FooterHeight();
  if (!r.header.signOffEveryPage) need += r.SignOffHeight();
  if (need > 8) {
    // Once-printed blocks that do not fit below the grand total go on a new page of their own.
    if (r.y + need > r.Bottom()) r.OpenPage();
    r.y += 8;
    if (!r.header.footerEveryPage && r.FooterHeight() > 0) {
      r.DrawFooter(r.y);
      r.y += r.FooterHeight();
    }
    if (!r.header.signOffEveryPage && r.SignOffHeight() > 0) r.DrawSignOff(r.y);
  }
  // Closes the last page, drawing its number and any every-page blocks, before the surface is
  // finished.
  r.ClosePage();
  // Finishing writes out the PDF; write errors show only in the status checked here.
  cairo_surface_finish(r.surface);
  if (cairo_surface_status(r.surface) != CAIRO_STATUS_SUCCESS)
    throw EReportError(std::string(U8(u8"报表文件无法写入: ")) +
                       cairo_status_to_string(cairo_surface_status(r.surface)));
}

}  // namespace suite::zkpr42
