#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

namespace tb::report {

// A report is described as data: sections of fixed height holding labels, bound fields and rules, all
// measured in twips (1440 to the inch). Horizontal positions count from the report's left margin,
// vertical ones from the top of the section.

enum class Align { Left, Center, Right };

// Every report prints in Arial; a font is its size in points and its weight.
struct FontSpec {
    double points = 8.25;
    bool bold = false;
};

enum class ItemKind {
    Label, // fixed text; "%i" prints the report title, "%D" today's long date
    Field, // a field of the row the section prints
    Count, // the number of child rows of the group whose field is not null
    HLine, // a horizontal rule from left to left + width, at top
    VLine, // a vertical rule from top to top + height, at left
    // A field's value as a Code 128 barcode across the cell, or a QR code in it where the cell is too
    // narrow for the bars to be read (see Barcode.h)
    Barcode,
};

struct ReportItem {
    ItemKind kind = ItemKind::Label;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QString text;   // Label: the caption; Field/Count: the field name
    QString format; // "MM/dd/yyyy", "h:mm AMPM", "#,##0"; empty: the value's default text form
    QString suffix; // Field: printed after the value, e.g. " (continued)"
    Align align = Align::Left;
    bool centerVertically = false; // text centred between top and bottom instead of hanging from top
    bool wordWrap = false;         // a box of several lines; otherwise one line
    // A box whose font shrinks, half a point at a time, until the whole text fits its lines, never cut.
    bool shrinkToFit = false;
    int maxLines = 0; // a box's lines at most; 0: as many as its height holds
    FontSpec font;

    static ReportItem label(int left, int top, int width, int height, const QString& caption, FontSpec font,
                            Align align = Align::Left);
    static ReportItem field(int left, int top, int width, int height, const QString& name, FontSpec font,
                            Align align = Align::Left, const QString& format = QString());
    static ReportItem count(int left, int top, int width, int height, const QString& name, FontSpec font,
                            const QString& format);
    static ReportItem hline(int left, int top, int width);
    static ReportItem vline(int left, int top, int height);
    static ReportItem barcode(int left, int top, int width, int height, const QString& name);
};

struct ReportSection {
    int height = 0;
    QList<ReportItem> items;
};

// Where the page's paintable area begins and ends, in twips from each edge of the paper.
struct PageMargins {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

enum class BandKind {
    ReportHeader,
    PageHeader,
    GroupHeader,
    GroupContinued,
    Detail,
    GroupFooter,
    PageFooter,
    ReportFooter
};

struct ReportLayout {
    QString name;    // the report object's name, e.g. rptCheckedOut
    QString caption; // the preview window's caption
    QString title;   // printed by "%i"
    int width = 0;   // of the printed area, in twips
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The paper the report is made for (a label); invalid: the paper of the device it prints on.
    QPageSize paper;
    PageMargins margins;

    ReportSection reportHeader;
    ReportSection pageHeader;
    ReportSection groupHeader; // printed only when groupChapter is set
    // Printed at the top of a page on which a group goes on from the page before (under the page header).
    ReportSection groupContinued;
    ReportSection detail;
    ReportSection groupFooter;
    ReportSection pageFooter;
    ReportSection reportFooter;

    // A grouped report prints one group per row of its data; the detail rows are the rows of this chapter.
    QString groupChapter;

    const ReportSection& section(BandKind kind) const;
};

} // namespace tb::report
