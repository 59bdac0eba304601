/*
 * Replays an enhanced metafile onto a PDF canvas. TPdfEnum keeps a stack of device-context states
 * (mapping, pen, brush, font metrics, text alignment, current position) and a table of object
 * slots sized by the header; Handle reads each record and either updates that state or draws with
 * it. Every mapping change goes through UpdateMapping, which turns extents and origins into the
 * canvas's scale and offset so later integer coordinates land on the page. The stroke colour, fill
 * colour, dash style and line width last written are cached so each is written only on change, and
 * ForgetWritten drops that cache after a graphics-state restore. Consecutive LineTo records share
 * one open path, which StrokePending strokes before any other record is handled.
 */
#include "rendering/pdf/PdfEnum.h"

#include "platform/core/SysUtils.h"
#include "platform/core/Text.h"
#include "platform/graphics/Fonts.h"
#include "platform/metafile/MetafilePlayer.h"
#include "rendering/pdf/GdiPlusLib.h"
#include "rendering/pdf/PdfDoc.h"
#include "rendering/pdf/PdfFonts.h"
#include "rendering/pdf/PdfImage.h"

#include <algorithm>
#include <cmath>

using namespace plat::emf;
using plat::TColor;
using plat::TRect;

namespace {

// Radians per degree (pi/180), used to turn the font's angle in whole degrees into radians for the
// text matrix.
constexpr double kDegree = 0.017453292519943295;

// Keeps only the low 24 bits of the 32-bit value, so whatever the top byte holds never reaches the
// colour.
TColor ColorAt(const TEmfRecord &rec, uint64_t off) { return static_cast<TColor>(rec.U32(off) & 0xFFFFFF); }

} // namespace

void TPdfCanvas::RenderMetaFile(const plat::TMetafile &metafile, double x, double y, double scale)
{
    // The enumerator is a temporary: its states, slots and caches last only for this one picture.
    TPdfEnum(*this, metafile, x, y, scale).Run();
}

// The initial window extent is the picture's size in screen pixels, reading MMWidth and MMHeight
// as hundredths of a millimetre (2540 to the inch). For example, 21000 at 96 ppi gives about 794.
// The viewport extent is that times scale, so scale 0.5 gives about 397. All four are kept at
// least 1 because UpdateMapping divides by them.
TPdfEnum::TPdfEnum(TPdfCanvas &canvas, const plat::TMetafile &metafile, double x, double y, double scale)
    : c_(canvas), mf_(metafile), x_(x), y_(y), scale_(scale)
{
    const int ppi = canvas.Document().ScreenLogPixels();
    TState &s = states_[0];
    s.WinCx = std::max(1, plat::MulDiv(metafile.MMWidth(), ppi, 2540));
    s.WinCy = std::max(1, plat::MulDiv(metafile.MMHeight(), ppi, 2540));
    s.VpCx = std::max(1, static_cast<int>(std::lround(s.WinCx * scale)));
    s.VpCy = std::max(1, static_cast<int>(std::lround(s.WinCy * scale)));
    c_.PictureX = static_cast<float>(x);
    c_.PictureY = static_cast<float>(y);
}

// Sets the first mapping, wraps the whole picture in a saved graphics state and sends every record
// through Handle. Whether enumeration ends normally or by an exception, the open line is stroked
// and the state restored before returning or rethrowing, so each GSave written here has its
// GRestore.
TEmfEnumResult TPdfEnum::Run()
{
    UpdateMapping();
    c_.GSave();
    TEmfEnumResult result;
    auto close = [this] {
        StrokePending();
        c_.GRestore();
        // Q brought back the state from before the picture: what the page's
        // stream has in force is no longer known.
        ForgetWritten();
    };
    try {
        // Handle returns false only when a selected object's slot is free, and that ends the
        // enumeration.
        result = mf_.Enumerate([this](const TEmfRecord &rec) { return Handle(rec); });
    } catch (...) {
        close();
        throw;
    }
    close();
    return result;
}

// Sets the cached stroke, fill, dash style and width to -1, which no written value equals, and
// clears the page's current font and size. The next use of each therefore writes it again instead
// of trusting a value that a restore has undone.
void TPdfEnum::ForgetWritten()
{
    stroke_ = fill_ = style_ = -1;
    width_ = -1;
    if (TPdfPage *page = c_.Page()) {
        page->SetFont(nullptr);
        page->SetFontSize(0);
    }
}

// Scale is viewport extent over window extent times DevScale. The offset moves the viewport origin
// into window units and subtracts the window origin. For example, window 1000, viewport 500,
// DevScale 1, window origin 100 and viewport origin 0 give sx 0.5 and ox (0 - 100) * 0.5 = -50. A
// world transform contributes only its scale entries [0] and [3] and its translation [4] and [5].
void TPdfEnum::UpdateMapping(const float *transform)
{
    // Any open line path is stroked first, before the scale and offset it was drawn under change.
    StrokePending();
    const TState &s = S();
    const double d = c_.DevScale;
    double sx = double(s.VpCx) / s.WinCx * d, sy = double(s.VpCy) / s.WinCy * d;
    double ox = (double(plat::MulDiv(s.VpOrgX, s.WinCx, s.VpCx)) - s.WinOrgX) * sx;
    double oy = (double(plat::MulDiv(s.VpOrgY, s.WinCy, s.VpCy)) - s.WinOrgY) * sy;
    if (transform) {
        // The translation is in window units, so it is scaled by the old sx and sy before sx and
        // sy themselves take the transform's scale; swapping these steps would scale the
        // translation twice.
        ox = ox * transform[0] + transform[4] * sx;
        oy = oy * transform[3] + transform[5] * sy;
        sx *= transform[0];
        sy *= transform[3];
    }
    c_.ScaleX = static_cast<float>(sx);
    c_.ScaleY = static_cast<float>(sy);
    c_.OffsetX = static_cast<float>(ox + x_);
    // PDF's y axis grows upward, so the y offset is measured down from the top of the page.
    c_.OffsetY = static_cast<float>(y_ + c_.PageHeight() - oy);
}

// Strokes the path gathered by consecutive LineTo records, if there is one. Handle calls this
// before every other record type, so the path always ends before anything else is drawn or
// changed.
void TPdfEnum::StrokePending()
{
    if (pending_) {
        c_.Stroke();
        pending_ = false;
    }
}

// Writes the selected pen's colour, dash pattern and width, each only when it differs from the
// cached value. A null pen writes nothing and sets colour, style and width to unknown, so the next
// real pen writes all three. Styles 1 to 4 get a dash pattern and any other style a solid line.
// The width is the logical pen width times ScaleX, so it is recomputed and compared on every call.
void TPdfEnum::ApplyPen()
{
    const TState &s = S();
    if (s.PenNull) {
        stroke_ = style_ = -1;
        width_ = -1;
        return;
    }
    if (stroke_ != s.PenColor) {
        c_.SetRGBStrokeColor(s.PenColor);
        stroke_ = s.PenColor;
    }
    if (style_ != s.PenStyle) {
        static const std::vector<uint8_t> dashes[5] = {{}, {4, 4}, {1, 1}, {4, 1, 1, 1}, {4, 1, 1, 1, 1, 1}};
        c_.SetDash(s.PenStyle >= 1 && s.PenStyle <= 4 ? dashes[s.PenStyle] : dashes[0], 0);
        style_ = s.PenStyle;
    }
    const float width = static_cast<float>(s.PenWidth * c_.ScaleX);
    if (width_ != width) {
        c_.SetLineWidth(width);
        width_ = width;
    }
}

// Writes a fill colour only when it differs from the last one written. Brush fills, pattern copies
// and text colour all go through this one cache.
void TPdfEnum::SetFill(TColor color)
{
    if (fill_ != color) {
        c_.SetRGBFillColor(color);
        fill_ = color;
    }
}

// Ends any open line, then writes the pen and, unless the brush is null, its colour, ready for a
// closed shape that PaintClosed will paint.
void TPdfEnum::PreparePenAndBrush()
{
    StrokePending();
    ApplyPen();
    if (!S().BrushNull)
        SetFill(S().BrushColor);
}

// Paints the current path: stroke only with a null brush, fill only with a null pen, otherwise
// both. Callers skip the shape beforehand when both are null.
void TPdfEnum::PaintClosed()
{
    if (S().BrushNull)
        c_.Stroke();
    else if (S().PenNull)
        c_.Fill();
    else
        c_.FillStroke();
}

// Applies a selected object to the current state. Stock objects carry the stock bit: the brush
// numbers up to BLACK_BRUSH take a colour from a fixed table, and the null brush, the white and
// black pens and the null pen set the matching fields. Other stock numbers change nothing but
// still return true.
bool TPdfEnum::Select(uint32_t index)
{
    TState &s = S();
    if (index & ENHMETA_STOCK_OBJECT) {
        const uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
        static const int brushes[5][3] = {{255, 255, 255}, {170, 170, 170}, {128, 128, 128}, {102, 102, 102}, {0, 0, 0}};
        if (stock <= BLACK_BRUSH) {
            s.BrushNull = false;
            s.BrushColor = plat::RGB(brushes[stock][0], brushes[stock][1], brushes[stock][2]);
        } else if (stock == NULL_BRUSH) {
            s.BrushNull = true;
        } else if (stock == WHITE_PEN || stock == BLACK_PEN) {
            s.PenNull = false;
            s.PenColor = stock == WHITE_PEN ? plat::RGB(255, 255, 255) : plat::RGB(0, 0, 0);
        } else if (stock == NULL_PEN) {
            s.PenNull = true;
        }
        return true;
    }
    // A handle beyond the table is passed over rather than ending the conversion.
    if (index >= slots_.size())
        return true;
    const TSlot &o = slots_[index];
    switch (o.Kind) {
    case TSlot::Free:
        // What the page selects is not there: the rest would draw with the
        // wrong objects, so the conversion ends here.
        return false;
    case TSlot::Pen:
        s.PenColor = o.Color;
        s.PenStyle = o.Style;
        s.PenWidth = o.Width;
        // A created pen counts as null when its width is 0 or its style is PS_NULL, so it draws
        // nothing.
        s.PenNull = o.Width == 0 || o.Style == int(PS_NULL);
        break;
    case TSlot::Brush:
        s.BrushColor = o.Color;
        s.BrushNull = o.Null;
        break;
    case TSlot::Font:
        // The font's metrics were computed when its slot was created, so selecting it costs no
        // font lookup.
        s.FontAngle = o.Angle;
        s.FontAscent = o.Ascent;
        s.FontDescent = o.Descent;
        s.FontEm = o.Em;
        s.LogFont = o.LogFont;
        break;
    }
    return true;
}

// Resets the slot at handle to an empty one of the given kind and returns it. A handle outside the
// table sized by the header gives nullptr, and the creating record then has no effect. Creating
// into a used handle replaces the earlier object.
TPdfEnum::TSlot *TPdfEnum::NewSlot(uint32_t handle, TSlot::TKind kind)
{
    if (handle >= slots_.size())
        return nullptr;
    TSlot &o = slots_[handle];
    o = TSlot{};
    o.Kind = kind;
    return &o;
}

// Resolves the logical font to a platform font to learn its ascent, descent and em height (cell
// height minus internal leading), which Text uses for alignment and size. An empty face name takes
// the default font's name, and weight 600 or more counts as bold. The angle is the orientation, or
// the escapement when orientation is 0, in tenths of a degree cut to whole degrees: 900 becomes 90
// and 455 becomes 45.
void TPdfEnum::CreateFontSlot(const TEmrLogFont &lf)
{
    TSlot *o = NewSlot(lf.Handle, TSlot::Font);
    if (!o)
        return;
    const bool bold = lf.Weight >= 600, italic = lf.Italic != 0;
    const std::string face = lf.FaceName.empty() ? plat::TFont().Name() : plat::Utf16ToUtf8(lf.FaceName);
    const plat::TScaledFont font(plat::TFontProvider::Instance().Resolve(face, bold, italic), lf.Height, bold, italic);
    o->Angle = static_cast<int16_t>((lf.Orientation != 0 ? lf.Orientation : lf.Escapement) / 10);
    o->Ascent = font.Metrics().tmAscent;
    o->Descent = font.Metrics().tmDescent;
    o->Em = font.Metrics().tmHeight - font.Metrics().tmInternalLeading;
    o->LogFont = lf;
}

// Dispatches one record. Any record but LineTo first strokes the open line path, so only an
// unbroken run of LineTo shares a path. Unknown record types are passed over, and only a failed
// selection returns false.
bool TPdfEnum::Handle(const TEmfRecord &rec)
{
    const uint32_t type = rec.Type();
    if (type != EMR_LINETO)
        StrokePending();
    TState &s = S();
    switch (type) {
    case EMR_HEADER:
        // The header's handle count sizes the slot table, and NewSlot refuses any handle at or
        // beyond it.
        slots_.assign(mf_.Header().Handles, TSlot{});
        UpdateMapping();
        break;
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
        Poly(rec);
        break;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        // An extent of 0 would divide by zero; the platform ignores it too.
        const plat::TSize e = rec.SizeAt(8);
        if (e.cx != 0 && e.cy != 0) {
            (type == EMR_SETWINDOWEXTEX ? s.WinCx : s.VpCx) = e.cx;
            (type == EMR_SETWINDOWEXTEX ? s.WinCy : s.VpCy) = e.cy;
        }
        UpdateMapping();
        break;
    }
    case EMR_SETWINDOWORGEX:
        s.WinOrgX = rec.I32(8);
        s.WinOrgY = rec.I32(12);
        UpdateMapping();
        break;
    case EMR_SETVIEWPORTORGEX:
        s.VpOrgX = rec.I32(8);
        s.VpOrgY = rec.I32(12);
        UpdateMapping();
        break;
    case EMR_SETTEXTALIGN: s.TextAlign = rec.U32(8); break;
    case EMR_SETTEXTCOLOR: s.TextColor = ColorAt(rec, 8); break;
    case EMR_MOVETOEX:
        s.CurX = rec.I32(8);
        s.CurY = rec.I32(12);
        s.PosKnown = true;
        break;
    case EMR_SAVEDC:
        // states_[0] is the base level. A save copies the current state one level up, so the new
        // level starts as an exact copy.
        if (current_ + 1 < kStates) {
            states_[size_t(current_ + 1)] = s;
            ++current_;
        } else {
            // Deeper than the states kept: counted, so that its restore
            // does not pop a level it did not push.
            ++excessSaves_;
        }
        break;
    case EMR_RESTOREDC:
        // Each restore undoes one save, and its relative count is not read. Level 0 is never
        // popped, and a restore recomputes the mapping from the extents and origins it brings
        // back.
        if (excessSaves_ > 0) {
            --excessSaves_;
        } else if (current_ > 0) {
            --current_;
            UpdateMapping();
        }
        break;
    case EMR_SETWORLDTRANSFORM: {
        // The matrix is not stored in the state. It lasts until the next mapping record or restore
        // recomputes the mapping from extents and origins alone.
        const float m[6] = {rec.F32(8), rec.F32(12), rec.F32(16), rec.F32(20), rec.F32(24), rec.F32(28)};
        UpdateMapping(m);
        break;
    }
    case EMR_SELECTOBJECT: return Select(rec.U32(8));
    case EMR_CREATEPEN: {
        TEmrCreatePen p;
        if (!ParseCreatePen(rec, p))
            break;
        if (TSlot *o = NewSlot(p.Handle, TSlot::Pen)) {
            o->Color = p.Color;
            // Only the style bits are kept; the end-cap, join and pen-type bits are masked off.
            o->Style = static_cast<int>(p.Style & PS_STYLE_MASK);
            o->Width = static_cast<float>(p.Width);
        }
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        TEmrCreateBrush b;
        if (!ParseCreateBrush(rec, b))
            break;
        if (TSlot *o = NewSlot(b.Handle, TSlot::Brush)) {
            o->Color = b.Color;
            o->Null = b.Style == BS_NULL;
        }
        break;
    }
    case EMR_DELETEOBJECT:
        // The slot goes back to Free, so a later select of that handle ends the conversion.
        if (rec.U32(8) < slots_.size())
            slots_[rec.U32(8)] = TSlot{};
        break;
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
        if (s.PenNull && s.BrushNull)
            break;
        PreparePenAndBrush();
        if (type == EMR_RECTANGLE)
            c_.RectangleI(rec.RectAt(8));
        else
            c_.EllipseI(rec.RectAt(8));
        PaintClosed();
        break;
    case EMR_ROUNDRECT: {
        if (s.PenNull && s.BrushNull)
            break;
        const TRect r = rec.RectAt(8);
        PreparePenAndBrush();
        // The corners are ordered so that left and top are never greater than right and bottom.
        // The values at offsets 24 and 28 are the width and height of the corner ellipse.
        c_.RoundRectI({std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                       std::max(r.Top, r.Bottom)},
                      rec.I32(24), rec.I32(28));
        PaintClosed();
        break;
    }
    case EMR_LINETO: {
        // The current position moves to the target even with a null pen, so a later visible line
        // starts from the right point.
        const int x = rec.I32(8), y = rec.I32(12);
        if (!s.PenNull) {
            ApplyPen();
            // Only the first LineTo of a run starts the path. Later ones extend it until
            // StrokePending ends it.
            if (!pending_) {
                // A path needs its start, wherever that is, (0, 0) included.
                if (s.PosKnown)
                    c_.MoveToI(s.CurX, s.CurY);
                else
                    c_.MoveToI(x, y);
            }
            c_.LineToI(x, y);
            pending_ = true;
        }
        s.CurX = x;
        s.CurY = y;
        s.PosKnown = true;
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
        Blt(rec);
        break;
    case EMR_EXTCREATEFONTINDIRECTW: {
        TEmrLogFont lf;
        if (ParseLogFont(rec, lf))
            CreateFontSlot(lf);
        break;
    }
    case EMR_EXTTEXTOUTW: Text(rec); break;
    default: break;
    }
    return true;
}

// Draws the parsed points as one path, closed and painted for polygons, stroked for polylines. An
// unparsable record or one with no points draws nothing.
void TPdfEnum::Poly(const TEmfRecord &rec)
{
    const TState &s = S();
    const bool polygon = rec.Type() == EMR_POLYGON || rec.Type() == EMR_POLYGON16;
    // A polyline is only a stroke: with no pen there is nothing to draw.
    if ((s.PenNull && s.BrushNull) || (!polygon && s.PenNull))
        return;
    TEmrPoly poly;
    if (!ParsePoly(rec, poly) || poly.Points.empty())
        return;
    PreparePenAndBrush();
    c_.MoveToI(poly.Points[0].X, poly.Points[0].Y);
    for (size_t i = 1; i < poly.Points.size(); ++i)
        c_.LineToI(poly.Points[i].X, poly.Points[i].Y);
    if (polygon) {
        c_.Closepath();
        PaintClosed();
    } else {
        c_.Stroke();
    }
}

// A record with a source bitmap is drawn as an image, and only STRETCHDIBITS counts its rows from
// the bottom. Without a source, only PATCOPY with a non-null brush draws anything: a rectangle
// filled with the brush colour.
void TPdfEnum::Blt(const TEmfRecord &rec)
{
    TEmrBlt b;
    if (!ParseBlt(rec, b))
        return;
    if (b.HasSource) {
        DrawBitmap(b, rec.Type() == EMR_STRETCHDIBITS);
        return;
    }
    if (b.Rop != PATCOPY || S().BrushNull)
        return;
    c_.NewPath();
    SetFill(S().BrushColor);
    // Right and bottom are added in 64 bits and clamped to int range, so XDest 2000000000 plus
    // CxDest 500000000 gives INT32_MAX instead of wrapping negative.
    c_.RectangleI({b.XDest, b.YDest, static_cast<int>(std::clamp<int64_t>(int64_t(b.XDest) + b.CxDest, INT32_MIN, INT32_MAX)),
                   static_cast<int>(std::clamp<int64_t>(int64_t(b.YDest) + b.CyDest, INT32_MIN, INT32_MAX))});
    c_.Fill();
}

// Registers the bitmap's source rectangle as a new image and draws it over the destination
// rectangle. With JPEG compression set, the DIB is cut to the source rectangle and encoded as
// JPEG; otherwise the DIB and rectangle go to the image as they are. The height is subtracted
// because I2Y gives the destination's top, while the image is placed from its lower corner.
void TPdfEnum::DrawBitmap(const TEmrBlt &b, bool fromBottom)
{
    TRect source;
    if (!BitmapSource(b, fromBottom, source))
        return;

    TPdfDocument &doc = c_.Document();
    // The counter is incremented before use, so every image gets a name not yet used in the
    // document.
    const std::string name = "Syn" + Int32ToText(++doc.ImageCounter);
    if (doc.JPEGCompression != 0) {
        plat::TBitmap bitmap;
        bitmap.SetImage(plat::DibToImage(b.Dib, QRect(source.Left, source.Top, source.Width(), source.Height())));
        TJpegImage jpeg;
        jpeg.Assign(bitmap);
        auto *image = new TPdfImage(doc, false, jpeg);  // the table owns it from here
        doc.RegisterXObject(image, name);
    } else {
        // The image is released only after AddXObject has returned, so an exception thrown there
        // still frees it.
        auto image = std::make_unique<TPdfImage>(doc, true, b.Dib, source);
        doc.AddXObject(name, image.get());
        image.release();
    }
    const double w = b.CxDest * double(c_.ScaleX), h = b.CyDest * double(c_.ScaleY);
    c_.DrawXObject(name, c_.I2X(b.XDest), c_.I2Y(b.YDest) - h, w, h);
}

// Draws one ExtTextOut record. It sets the font at the logical height in points, finds the text's
// logical width, shifts the reference point by the alignment and paints an opaque background if
// asked. It then clips to the record's rectangle when it has one, writes the text in a text
// object, and draws underline and strike-out lines along the baseline.
void TPdfEnum::Text(const TEmfRecord &rec)
{
    TEmrExtTextOut t;
    if (!ParseExtTextOut(rec, t))
        return;
    TState &s = S();
    const double sx = c_.ScaleX, sy = c_.ScaleY;
    // A negative LogFont height is the character height itself. A positive one is a cell height,
    // so the em from the metrics is used instead. For example, height -12 at ScaleY 0.75 gives
    // size 9.
    const double size = (s.LogFont.Height < 0 ? -double(s.LogFont.Height) : double(s.FontEm)) * std::fabs(sy);
    c_.SetFont(s.LogFont, size);
    const bool glyphs = t.Options & ETO_GLYPH_INDEX;

    double w = 0;
    // The width comes from the record's advances when present, otherwise from measuring the text
    // and dividing back into logical units. Glyph-index text cannot be measured as a string, so
    // without advances its width stays 0 and alignment does not move it.
    if (!t.Dx.empty())
        w = plat::TotalAdvance(t.Dx);
    else if (!glyphs && sx != 0)
        w = std::round(c_.TextWidth(t.Text) / sx);
    double dx = 0, dy = 0;
    // TA_CENTER includes the TA_RIGHT bit, so both bits are tested together before TA_RIGHT alone.
    if ((s.TextAlign & TA_CENTER) == TA_CENTER)
        dx = w / 2;
    else if (s.TextAlign & TA_RIGHT)
        dx = w;
    // TA_BASELINE includes the TA_BOTTOM bit, so the pair is compared whole. With neither set, the
    // reference is the top, and the baseline lies one ascent below it.
    if ((s.TextAlign & TA_BASELINE) == TA_BASELINE)
        dy = 0;
    else if ((s.TextAlign & TA_BASELINE) == TA_BOTTOM)
        dy = s.FontDescent;
    else
        dy = -s.FontAscent;

    // The background is painted only for unrotated text, filled with the current brush colour over
    // the record's rectangle.
    if ((t.Options & ETO_OPAQUE) && !s.BrushNull && s.FontAngle == 0) {
        c_.NewPath();
        SetFill(s.BrushColor);
        c_.RectangleI(t.Clip);
        c_.Fill();
    }
    SetFill(s.TextColor);
    c_.RightToLeft = t.Options & ETO_RTLREADING;
    // An empty or inverted rectangle means the text is not clipped.
    const bool clipped = t.Clip.Right > t.Clip.Left && t.Clip.Bottom > t.Clip.Top;
    if (clipped) {
        c_.GSave();
        c_.MoveToI(t.Clip.Left, t.Clip.Top);
        // The clip path stops at Right-1 and Bottom-1, leaving the right and bottom edges outside.
        c_.LineToI(t.Clip.Left, t.Clip.Bottom - 1);
        c_.LineToI(t.Clip.Right - 1, t.Clip.Bottom - 1);
        c_.LineToI(t.Clip.Right - 1, t.Clip.Top);
        c_.Closepath();
        c_.Clip();
        // NewPath after Clip ends the clip path without painting it.
        c_.NewPath();
    }

    // The start of the baseline in points, and the direction of the text.
    const double angle = s.FontAngle * kDegree, cosA = std::cos(angle), sinA = std::sin(angle);
    const double rx = c_.I2X(t.Reference.X), ry = c_.I2Y(t.Reference.Y);
    // ux runs along the baseline and uy across it, both in points, and the rotation turns them
    // into page offsets. For example, at 90 degrees, dx 10 and sx 1, ux is -10 and startY ends 10
    // points below ry.
    const double ux = -dx * sx, uy = dy * sy;
    const double startX = rx + ux * cosA - uy * sinA, startY = ry + ux * sinA + uy * cosA;
    c_.BeginText();
    // Unrotated text needs only a move; rotated text sets the full matrix so the glyphs turn with
    // the baseline.
    if (s.FontAngle == 0)
        c_.MoveTextPoint(startX, startY);
    else
        c_.SetTextMatrix(cosA, sinA, -sinA, cosA, startX, startY);
    if (glyphs)
        c_.ShowGlyphs(std::vector<uint16_t>(t.Text.begin(), t.Text.end()));
    else
        c_.AddUnicodeHexText(t.Text);
    c_.EndText();

    const plat::emf::TEmrLogFont &lf = s.LogFont;
    if (lf.Underline || lf.StrikeOut) {
        // The line is one fifteenth of the font size thick: 0.6 points for 9-point text.
        const float lineWidth = static_cast<float>(size / 15);
        // These writes go through the pen's caches, so the next pen writes only what differs from
        // the text colour, solid dash and this width.
        if (stroke_ != s.TextColor) {
            c_.SetRGBStrokeColor(s.TextColor);
            stroke_ = s.TextColor;
        }
        if (style_ != 0) {
            c_.SetDash({}, 0);
            style_ = 0;
        }
        if (width_ != lineWidth) {
            c_.SetLineWidth(lineWidth);
            width_ = lineWidth;
        }
        // The logical width in points along the baseline; glyph text without advances gets no
        // visible line.
        const double length = w * sx;
        auto line = [&](double offset) {
            // The offset runs across the baseline: the underline sits size/8 below it and the
            // strike-out size/3 above.
            const double ax = startX - offset * sinA, ay = startY + offset * cosA;
            c_.MoveTo(ax, ay);
            c_.LineTo(ax + length * cosA, ay + length * sinA);
            c_.Stroke();
        };
        if (lf.Underline)
            line(-size / 8);
        if (lf.StrikeOut)
            line(size / 3);
    }
    if (clipped) {
        // The restore undoes the colours and widths set inside the clip, so the caches are
        // forgotten.
        c_.GRestore();
        ForgetWritten();
    }
    // With TA_UPDATECP the position after the text is not computed, so it is marked unknown, and
    // the next LineTo starts at its own end point.
    if (s.TextAlign & TA_UPDATECP)
        s.PosKnown = false;
}
