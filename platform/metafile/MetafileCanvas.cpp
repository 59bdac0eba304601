/*
 * Records drawing on a canvas as enhanced-metafile records through writer_, while each call also
 * goes to TCanvas so the canvas keeps its own pen position, mapping, clip and saved levels. dc_
 * mirrors what the recorded device context holds: the selected pen, brush and font handles with
 * the keys they were made from, the current position, and background and text settings. saved_
 * keeps one such mirror per SaveDC, and used_ marks which object handles are live. Every drawing
 * call widens bounds_, in inclusive device pixels. Close, which the destructor also calls, must
 * come last: it frees the objects and hands the finished bytes to the metafile.
 */
#include "platform/metafile/MetafileCanvas.h"

#include "platform/core/SysUtils.h"
#include "platform/core/Text.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Fonts.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace plat {

namespace {

// Right below Left makes this rectangle empty, so AddBounds ignores it; it stands for "nothing
// drawn" and for "no clip box".
constexpr TRect kNoBounds{0, 0, -1, -1};

// Resolves colours such as system colours to RGB and clears the top byte, so keys and records
// compare and store plain RGB.
TColor Plain(TColor c) { return ColorToRGB(c) & 0x00FFFFFF; }

// Only called for styles that are neither solid nor clear; any such style without a case of its
// own becomes index 5.
uint32_t HatchOf(TBrushStyle s)
{
    switch (s) {
    case bsHorizontal: return 0;
    case bsVertical: return 1;
    case bsFDiagonal: return 2;
    case bsBDiagonal: return 3;
    case bsCross: return 4;
    default: return 5; // bsDiagCross
    }
}

} // namespace

// Holds only a reference: the metafile must outlive the canvas, because Close, also run from the
// destructor, writes into it.
TMetafileCanvas::TMetafileCanvas(TMetafile &metafile) : TCanvas(), metafile_(metafile) {}

TMetafileCanvas::~TMetafileCanvas()
{
    try {
        Close();
    } catch (...) {
        // A page that cannot be handed over is lost; a destructor must not throw.
    }
}

void TMetafileCanvas::Close()
{
    // A second Close does nothing, so the destructor's call after an explicit one records nothing
    // more.
    if (closed_)
        return;
    // Deselect every object, then delete all of them.
    if (dc_.pen)
        writer_.Record(emf::EMR_SELECTOBJECT, {int32_t(emf::ENHMETA_STOCK_OBJECT | emf::BLACK_PEN)});
    if (dc_.brush)
        writer_.Record(emf::EMR_SELECTOBJECT, {int32_t(emf::ENHMETA_STOCK_OBJECT | emf::WHITE_BRUSH)});
    if (dc_.font)
        writer_.Record(emf::EMR_SELECTOBJECT, {int32_t(emf::ENHMETA_STOCK_OBJECT | emf::DEVICE_DEFAULT_FONT)});
    // With no created object selected and no saved state holding one, every live handle can be
    // deleted.
    dc_.pen = dc_.brush = dc_.font = 0;
    saved_.clear();
    // Handles start at 1, so slot 0 is never deleted.
    for (uint32_t h = 1; h < used_.size(); ++h)
        if (used_[h])
            Delete(h);
    closed_ = true;

    const TRect bounds = anyBounds_ ? bounds_ : kNoBounds;
    // Only when either size is unset are both derived: Right + 1 turns the inclusive edge into a
    // pixel count, and 2540 hundredths of a millimetre per inch over the reference pixels per inch
    // converts it. With nothing drawn, -1 + 1 gives 0.
    if (metafile_.MMWidth() <= 0 || metafile_.MMHeight() <= 0) {
        metafile_.SetMMWidth(MulDiv(std::max(bounds.Right + 1, 0), 2540, emf::kRefPixelsPerInch));
        metafile_.SetMMHeight(MulDiv(std::max(bounds.Bottom + 1, 0), 2540, emf::kRefPixelsPerInch));
    }
    const TRect frame{0, 0, metafile_.MMWidth(), metafile_.MMHeight()};
    // highest_ + 1 covers slot 0 and every handle that was ever live, even if later freed.
    metafile_.SetBytes(writer_.Finish(bounds, frame, static_cast<uint16_t>(highest_ + 1)));
}

// ---------------------------------------------------------------- handles

uint32_t TMetafileCanvas::NewHandle()
{
    // Takes the lowest free slot from 1, so deleted handles are reused; appends only when every
    // slot is taken.
    uint32_t h = 1;
    while (h < used_.size() && used_[h])
        ++h;
    if (h == used_.size())
        used_.push_back(true);
    else
        used_[h] = true;
    highest_ = std::max(highest_, h);
    return h;
}

void TMetafileCanvas::Select(uint32_t &slot, uint32_t handle)
{
    // The select is recorded first; then the object it replaced is deleted unless the current or a
    // saved state still holds it, since a later RestoreDC would select it again.
    writer_.Record(emf::EMR_SELECTOBJECT, {int32_t(handle)});
    const uint32_t old = slot;
    slot = handle;
    if (old && !Pinned(old))
        Delete(old);
}

bool TMetafileCanvas::Pinned(uint32_t handle) const
{
    // A handle is pinned while the current state or any saved state refers to it.
    if (dc_.pen == handle || dc_.brush == handle || dc_.font == handle)
        return true;
    for (const Mirror &m : saved_)
        if (m.pen == handle || m.brush == handle || m.font == handle)
            return true;
    return false;
}

void TMetafileCanvas::Delete(uint32_t handle)
{
    writer_.Record(emf::EMR_DELETEOBJECT, {int32_t(handle)});
    used_[handle] = false;
}

// After a restore, objects held only by the discarded states are freed.
void TMetafileCanvas::DropUnused()
{
    for (uint32_t h = 1; h < used_.size(); ++h)
        if (used_[h] && !Pinned(h))
            Delete(h);
}

void TMetafileCanvas::CreatePen()
{
    // The base pen is made first; when the current pen has the same key, nothing is recorded.
    // Width 0 and width 1 share a key.
    TCanvas::CreatePen();
    if (!Recording())
        return;
    // Width 0 means one device pixel; the written width says so explicitly.
    const PenKey key{static_cast<uint32_t>(Pen().Style()), std::max(1, Pen().Width()), Plain(Pen().Color())};
    if (dc_.pen && dc_.penKey == key)
        return;
    const uint32_t h = NewHandle();
    writer_.Record(emf::EMR_CREATEPEN, {int32_t(h), int32_t(key.style), key.width, 0, key.color});
    dc_.penKey = key;
    Select(dc_.pen, h);
}

void TMetafileCanvas::CreateBrush()
{
    if (Recording()) {
        BrushKey key{emf::BS_SOLID, 0, Plain(Brush().Color())};
        // A clear brush is recorded as a null brush and any pattern style as a hatched one; the
        // base brush follows the recording here.
        if (Brush().Style() == bsClear) {
            key.style = emf::BS_NULL;
        } else if (Brush().Style() != bsSolid) {
            key.style = emf::BS_HATCHED;
            key.hatch = HatchOf(Brush().Style());
        }
        if (!(dc_.brush && dc_.brushKey == key)) {
            const uint32_t h = NewHandle();
            writer_.Record(emf::EMR_CREATEBRUSHINDIRECT, {int32_t(h), int32_t(key.style), key.color, int32_t(key.hatch)});
            dc_.brushKey = key;
            Select(dc_.brush, h);
        }
    }
    TCanvas::CreateBrush();
}

void TMetafileCanvas::CreateFont()
{
    if (Recording()) {
        const TFont &f = Font();
        emf::TEmrLogFont key;
        key.Height = f.Height();
        // Escapement and orientation both take the font's orientation.
        key.Escapement = key.Orientation = f.Orientation();
        key.Weight = (f.Style() & fsBold) ? emf::FW_BOLD : emf::FW_NORMAL;
        key.Italic = (f.Style() & fsItalic) ? 1 : 0;
        key.Underline = (f.Style() & fsUnderline) ? 1 : 0;
        key.StrikeOut = (f.Style() & fsStrikeOut) ? 1 : 0;
        key.CharSet = f.Charset();
        key.PitchAndFamily = f.Pitch() == TFontPitch::fpFixed ? 1 : f.Pitch() == TFontPitch::fpVariable ? 2 : 0;
        // Cut to one unit short of the face-name size, leaving room for the terminator.
        key.FaceName = Utf8ToUtf16(f.Name()).substr(0, emf::kLfFaceSize - 1);
        // Compares every field except Handle, which differs per object and is set only after the
        // comparison.
        auto same = [](const emf::TEmrLogFont &a, const emf::TEmrLogFont &b) {
            return a.Height == b.Height && a.Escapement == b.Escapement && a.Weight == b.Weight &&
                   a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut &&
                   a.CharSet == b.CharSet && a.PitchAndFamily == b.PitchAndFamily && a.FaceName == b.FaceName;
        };
        if (!(dc_.font && same(dc_.fontKey, key))) {
            const uint32_t h = NewHandle();
            key.Handle = h;
            writer_.CreateFont(h, key);
            dc_.fontKey = key;
            Select(dc_.font, h);
        }
    }
    TCanvas::CreateFont();
}

// ---------------------------------------------------------------- bounds

TRect TMetafileCanvas::Normalised(int x1, int y1, int x2, int y2) const
{
    // Puts the smaller corner first; for example (10,5,2,8) becomes (2,5,10,8).
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TRect TMetafileCanvas::DeviceBounds(const TRect &logical, bool withPen) const
{
    const TPoint a = LPtoDP({logical.Left, logical.Top}), b = LPtoDP({logical.Right, logical.Bottom});
    // Right and Bottom are taken as exclusive and become inclusive pixels here.
    TRect d{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) - 1, std::max(a.Y, b.Y) - 1};
    if (withPen && Pen().Style() != psClear) {
        // Half the pen width in device units widens the box on every side; with a 1:1 mapping, a
        // 3-unit pen adds 1, and width 0 counts as 1 and adds nothing.
        const TPoint o = LPtoDP({0, 0}), w = LPtoDP({std::max(1, Pen().Width()), 0});
        const int half = std::abs(w.X - o.X) / 2;
        d = {d.Left - half, d.Top - half, d.Right + half, d.Bottom + half};
    }
    return d;
}

void TMetafileCanvas::AddBounds(const TRect &d)
{
    // Empty rectangles, kNoBounds among them, leave the bounds unchanged.
    if (d.Right < d.Left || d.Bottom < d.Top)
        return;
    if (!anyBounds_) {
        bounds_ = d;
        anyBounds_ = true;
        return;
    }
    bounds_ = {std::min(bounds_.Left, d.Left), std::min(bounds_.Top, d.Top), std::max(bounds_.Right, d.Right),
               std::max(bounds_.Bottom, d.Bottom)};
}

// ---------------------------------------------------------------- lines and shapes

void TMetafileCanvas::MoveTo(int x, int y) { TCanvas::MoveTo(x, y); }

void TMetafileCanvas::SyncPosition()
{
    // A line continues the previous one only when nothing was recorded in
    // between: readers that build paths close the path at any other record
    // and forget where it ended.
    if (dc_.posKnown && dc_.pos == PenPos() && writer_.Records() == pathEnd_)
        return;
    // Otherwise an explicit move puts the reader at the canvas's own pen position.
    writer_.Record(emf::EMR_MOVETOEX, {PenPos().X, PenPos().Y});
    dc_.pos = PenPos();
    dc_.posKnown = true;
}

void TMetafileCanvas::LineTo(int x, int y)
{
    RequiredState(csPenValid | csBrushValid);
    if (Recording()) {
        SyncPosition();
        writer_.Record(emf::EMR_LINETO, {x, y});
        // Marks where this line ended, so that a following LineTo with nothing recorded in between
        // needs no move.
        pathEnd_ = writer_.Records();
        // One is added to the end point because DeviceBounds takes one off the larger corner.
        AddBounds(DeviceBounds(Normalised(PenPos().X, PenPos().Y, x + 1, y + 1), true));
        dc_.pos = {x, y};
    }
    // Only the canvas position moves, also when nothing is recorded; no pixels are drawn.
    TCanvas::MoveTo(x, y);
}

void TMetafileCanvas::RecordBox(uint32_t type, const TRect &box, std::initializer_list<int32_t> extra)
{
    if (!Recording())
        return;
    std::vector<int32_t> params{box.Left, box.Top, box.Right, box.Bottom};
    params.insert(params.end(), extra.begin(), extra.end());
    // extra holds either the two corner sizes of RoundRect or nothing, so four or six values are
    // written.
    if (params.size() == 4)
        writer_.Record(type, {params[0], params[1], params[2], params[3]});
    else
        writer_.Record(type, {params[0], params[1], params[2], params[3], params[4], params[5]});
    AddBounds(DeviceBounds(Normalised(box.Left, box.Top, box.Right, box.Bottom), true));
}

void TMetafileCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    RequiredState(csPenValid | csBrushValid);
    RecordBox(emf::EMR_RECTANGLE, {x1, y1, x2, y2});
}

void TMetafileCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    RequiredState(csPenValid | csBrushValid);
    RecordBox(emf::EMR_ELLIPSE, {x1, y1, x2, y2});
}

void TMetafileCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH)
{
    RequiredState(csPenValid | csBrushValid);
    RecordBox(emf::EMR_ROUNDRECT, {x1, y1, x2, y2}, {cornerW, cornerH});
}

void TMetafileCanvas::FillRect(const TRect &r)
{
    RequiredState(csBrushValid);
    const TRect n = Normalised(r.Left, r.Top, r.Right, r.Bottom);
    // A clear brush paints nothing on a canvas; a pattern copy would be
    // filled with the brush colour by readers that do not look at its style.
    if (!Recording() || n.IsEmpty() || Brush().Style() == bsClear)
        return;
    // The pattern copy gets both the device rectangle, for its bounds, and the logical one.
    const TRect d = DeviceBounds(n, false);
    writer_.PatBlt(d, n);
    AddBounds(d);
}

void TMetafileCanvas::FrameRect(const TRect &frame)
{
    RequiredState(csBrushValid);
    const TRect r = Normalised(frame.Left, frame.Top, frame.Right, frame.Bottom);
    if (!Recording() || r.IsEmpty() || Brush().Style() == bsClear)
        return;
    // One logical unit wide, at least one device pixel, as the canvas draws it.
    const TPoint o = LPtoDP({0, 0}), unit = DPtoLP({o.X + 1, o.Y + 1});
    const int w = std::max(1, std::abs(unit.X)), h = std::max(1, std::abs(unit.Y));
    // A frame with no room for two edges is filled whole; for example, with w = 1, a rectangle 2
    // units wide.
    if (r.Width() <= 2 * w || r.Height() <= 2 * h) {
        FillRect(r);
        return;
    }
    // Top and bottom strips span the full width; the side strips fill only the height between
    // them, so no corner is painted twice.
    const TRect parts[4] = {{r.Left, r.Top, r.Right, r.Top + h},
                            {r.Left, r.Bottom - h, r.Right, r.Bottom},
                            {r.Left, r.Top + h, r.Left + w, r.Bottom - h},
                            {r.Right - w, r.Top + h, r.Right, r.Bottom - h}};
    for (const TRect &p : parts)
        FillRect(p);
}

void TMetafileCanvas::RecordPoly(uint32_t type16, const TPoint *points, int count)
{
    // Fewer than two points, or none, records nothing.
    if (!Recording() || !points || count < 2)
        return;
    TRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < count; ++i) {
        box.Left = std::min(box.Left, points[i].X);
        box.Top = std::min(box.Top, points[i].Y);
        box.Right = std::max(box.Right, points[i].X);
        box.Bottom = std::max(box.Bottom, points[i].Y);
    }
    writer_.Poly(type16, points, count, box);
    AddBounds(DeviceBounds({box.Left, box.Top, box.Right + 1, box.Bottom + 1}, true));
}

void TMetafileCanvas::Polygon(const TPoint *points, int count)
{
    RequiredState(csPenValid | csBrushValid);
    RecordPoly(emf::EMR_POLYGON16, points, count);
}

void TMetafileCanvas::Polyline(const TPoint *points, int count)
{
    RequiredState(csPenValid | csBrushValid);
    RecordPoly(emf::EMR_POLYLINE16, points, count);
}

// ---------------------------------------------------------------- text

void TMetafileCanvas::ExtTextOut(int x, int y, unsigned options, const TRect *rect, const String &text,
                                 const int *dx)
{
    RequiredState(csFontValid | csBrushValid);
    if (!Recording())
        return;
    // The rectangle counts only with the opaque or clipped option; otherwise it is ignored.
    const bool boxed = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
    emf::TEmrExtTextOut t;
    t.Text = Utf8ToUtf16(text);
    // Empty text is still recorded when it has a box to paint.
    if (t.Text.empty() && !(boxed && (options & ETO_OPAQUE)))
        return;
    // A caller's dx must hold one advance per UTF-16 unit; resize then pads the measured advances
    // with zeros or trims them to the text.
    if (dx)
        t.Dx.assign(dx, dx + t.Text.size());
    else
        t.Dx = Scaled().Advances(text);
    t.Dx.resize(t.Text.size(), 0);
    t.Reference = {x, y};
    t.Options = options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING);
    if (!boxed)
        t.Options &= ETO_RTLREADING;
    t.Clip = boxed ? *rect : kNoBounds;
    t.GraphicsMode = emf::GM_COMPATIBLE;
    // Page units to 0.01 mm.
    const TPoint o = LPtoDP({0, 0}), k = LPtoDP({10000, 10000});
    t.XScale = static_cast<float>(std::fabs((k.X - o.X) / 10000.0) * 2540.0 / emf::kRefPixelsPerInch);
    t.YScale = static_cast<float>(std::fabs((k.Y - o.Y) / 10000.0) * 2540.0 / emf::kRefPixelsPerInch);

    const int width = TotalAdvance(t.Dx);
    const TTextMetric &tm = Scaled().Metrics();
    const unsigned align = TextAlign();
    // The masks pick out the horizontal and the vertical alignment bits.
    const unsigned h = align & TA_CENTER;
    const unsigned v = align & TA_BASELINE;
    const int left = h == TA_CENTER ? AdvancedBy(x, -(width / 2)) : h == TA_RIGHT ? AdvancedBy(x, -width) : x;
    const int top = v == TA_BASELINE ? y - tm.tmAscent : v == TA_BOTTOM ? y - tm.tmHeight : y;
    TRect box{left, top, AdvancedBy(left, width), top + tm.tmHeight};
    if (boxed) {
        const TRect c = Normalised(rect->Left, rect->Top, rect->Right, rect->Bottom);
        // An opaque box widens the text bounds to the rectangle; clipping then cuts them back to
        // it.
        if (options & ETO_OPAQUE)
            box = {std::min(box.Left, c.Left), std::min(box.Top, c.Top), std::max(box.Right, c.Right),
                   std::max(box.Bottom, c.Bottom)};
        if (options & ETO_CLIPPED)
            box = {std::max(box.Left, c.Left), std::max(box.Top, c.Top), std::min(box.Right, c.Right),
                   std::min(box.Bottom, c.Bottom)};
    }
    t.Bounds = DeviceBounds(box, false);
    if (t.Bounds.Right < t.Bounds.Left || t.Bounds.Bottom < t.Bounds.Top)
        t.Bounds = kNoBounds;
    // The reader moves its own current position after such text, so the next line must record a
    // move.
    if (align & TA_UPDATECP)
        dc_.posKnown = false;
    writer_.ExtTextOut(t);
    AddBounds(t.Bounds);
}

void TMetafileCanvas::GradientFillRect(const TRect &r, TColor start, TColor stop, bool vertical)
{
    const TRect n = Normalised(r.Left, r.Top, r.Right, r.Bottom);
    // Nothing is recorded for an empty rectangle; the bounds come from the normalised one.
    if (!Recording() || n.IsEmpty())
        return;
    const TRect d = DeviceBounds(n, false);
    writer_.GradientFill(d, r, Plain(start), Plain(stop), vertical);
    AddBounds(d);
}

// ---------------------------------------------------------------- pictures and pixels

void TMetafileCanvas::RecordImage(const TRect &dest, const QImage &image)
{
    // The page's DIB has no alpha: such pixels are laid on white.
    QImage rgb;
    // Transparent pixels are painted over white before the alpha is dropped.
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        p.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB32);
    }
    const TRect d = DeviceBounds(dest, false);
    // Recorded with every picture, since SetStretchBltMode records nothing itself.
    writer_.Record(emf::EMR_SETSTRETCHBLTMODE, {StretchBltMode()});
    // The width is read once per row: the row writes could alias the image,
    // so a call in the loop condition would be made again for every pixel.
    const int width = rgb.width();
    writer_.StretchDIBits24(d, dest, width, rgb.height(), [&rgb, width](int y, uint8_t *row) {
        const auto *src = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        // Each pixel becomes three bytes in blue, green, red order.
        for (int x = 0; x < width; ++x, row += 3) {
            row[0] = uint8_t(qBlue(src[x]));
            row[1] = uint8_t(qGreen(src[x]));
            row[2] = uint8_t(qRed(src[x]));
        }
    });
    AddBounds(d);
}

void TMetafileCanvas::StretchDrawImage(const TRect &dest, const QImage &image, const TRect &source, TColor)
{
    if (!Recording() || image.isNull() || dest.Width() == 0 || dest.Height() == 0)
        return;
    // The source is cut to the image; when it covers all of it, the image is passed without a
    // copy.
    const QRect s = QRect(source.Left, source.Top, source.Width(), source.Height()).intersected(image.rect());
    if (s.isEmpty())
        return;
    RecordImage(Normalised(dest.Left, dest.Top, dest.Right, dest.Bottom), s == image.rect() ? image : image.copy(s));
}

// A recording has no pixels to read back.
TColor TMetafileCanvas::Pixel(int, int) { return CLR_INVALID; }

void TMetafileCanvas::SetPixel(int x, int y, TColor color)
{
    if (!Recording())
        return;
    writer_.Record(emf::EMR_SETPIXELV, {x, y, Plain(color)});
    // One pixel's bounds, from the logical point to one past it.
    AddBounds(DeviceBounds({x, y, x + 1, y + 1}, false));
}

void TMetafileCanvas::CopyRect(const TRect &dest, TCanvas &source, const TRect &srcRect)
{
    // Only a plain copy of pixels that exist can be recorded.
    if (!Recording() || CopyMode() != cmSrcCopy || !source.Target() || source.Target()->isNull())
        return;
    // The source rectangle is mapped through the source canvas's own mapping, made inclusive, and
    // cut to its image.
    const TPoint a = source.LPtoDP({srcRect.Left, srcRect.Top}), b = source.LPtoDP({srcRect.Right, srcRect.Bottom});
    const QRect s = QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPoint(std::max(a.X, b.X) - 1, std::max(a.Y, b.Y) - 1))
                        .intersected(source.Target()->rect());
    if (s.isEmpty() || dest.IsEmpty())
        return;
    RecordImage(dest, source.Target()->copy(s));
}

// ---------------------------------------------------------------- clipping and state

void TMetafileCanvas::IntersectClipRect(const TRect &r)
{
    TCanvas::IntersectClipRect(r);
    if (Recording())
        writer_.Record(emf::EMR_INTERSECTCLIPRECT, {r.Left, r.Top, r.Right, r.Bottom});
}

void TMetafileCanvas::ExcludeClipRect(const TRect &r)
{
    TCanvas::ExcludeClipRect(r);
    if (Recording())
        writer_.Record(emf::EMR_EXCLUDECLIPRECT, {r.Left, r.Top, r.Right, r.Bottom});
}

void TMetafileCanvas::SelectClipRect(const TRect *r)
{
    TCanvas::SelectClipRect(r);
    if (!Recording())
        return;
    // Resets the recorded clip; the given rectangle, if any, is intersected after it.
    writer_.Record(emf::EMR_EXTSELECTCLIPRGN, {0, emf::RGN_COPY});
    if (r)
        writer_.Record(emf::EMR_INTERSECTCLIPRECT, {r->Left, r->Top, r->Right, r->Bottom});
}

int TMetafileCanvas::SaveDC()
{
    const int level = TCanvas::SaveDC();
    if (Recording()) {
        writer_.Record(emf::EMR_SAVEDC, {});
        // The mirror is pushed together with the record, so that a restore can recover the
        // recorded state.
        saved_.push_back(dc_);
    }
    return level;
}

bool TMetafileCanvas::RestoreDC(int level)
{
    const int depth = static_cast<int>(saved_.size());
    // A negative level counts back from the top and a positive one is absolute; for example, with
    // depth 3, level 2 gives back 2 and restores saved_[1], and level -1 restores the last state.
    const int back = level < 0 ? -level : depth - level + 1;
    if (!TCanvas::RestoreDC(level))
        return false;
    // A level outside the saved states changes the canvas but records nothing.
    if (Recording() && back >= 1 && back <= depth) {
        // One state at a time: readers that undo a single level per record stay in step.
        for (int i = 0; i < back; ++i)
            writer_.Record(emf::EMR_RESTOREDC, {-1});
        dc_ = saved_[size_t(depth - back)];
        saved_.resize(size_t(depth - back));
        DropUnused();
        // The restored context holds other objects than the canvas may want now.
        Refresh();
    }
    return true;
}

void TMetafileCanvas::SetMapMode(int mode)
{
    TCanvas::SetMapMode(mode);
    if (Recording())
        writer_.Record(emf::EMR_SETMAPMODE, {mode});
}

void TMetafileCanvas::SetWindowExtEx(int cx, int cy)
{
    TCanvas::SetWindowExtEx(cx, cy);
    if (Recording())
        writer_.Record(emf::EMR_SETWINDOWEXTEX, {cx, cy});
}

void TMetafileCanvas::SetWindowOrgEx(int x, int y)
{
    TCanvas::SetWindowOrgEx(x, y);
    if (Recording())
        writer_.Record(emf::EMR_SETWINDOWORGEX, {x, y});
}

void TMetafileCanvas::SetViewportExtEx(int cx, int cy)
{
    TCanvas::SetViewportExtEx(cx, cy);
    if (Recording())
        writer_.Record(emf::EMR_SETVIEWPORTEXTEX, {cx, cy});
}

void TMetafileCanvas::SetViewportOrgEx(int x, int y)
{
    TCanvas::SetViewportOrgEx(x, y);
    if (Recording())
        writer_.Record(emf::EMR_SETVIEWPORTORGEX, {x, y});
}

void TMetafileCanvas::SetBkMode(int mode)
{
    TCanvas::SetBkMode(mode);
    // Each setting is recorded only when it differs from the mirror; since RestoreDC restores the
    // mirror, the comparison stays right across saved levels.
    if (Recording() && BkMode() != dc_.bkMode) {
        dc_.bkMode = BkMode();
        writer_.Record(emf::EMR_SETBKMODE, {dc_.bkMode});
    }
}

void TMetafileCanvas::SetBkColor(TColor color)
{
    TCanvas::SetBkColor(color);
    if (Recording() && Plain(color) != dc_.bkColor) {
        dc_.bkColor = Plain(color);
        writer_.Record(emf::EMR_SETBKCOLOR, {dc_.bkColor});
    }
}

void TMetafileCanvas::SetTextAlign(unsigned align)
{
    TCanvas::SetTextAlign(align);
    if (Recording() && align != dc_.textAlign) {
        dc_.textAlign = align;
        writer_.Record(emf::EMR_SETTEXTALIGN, {int32_t(align)});
    }
}

void TMetafileCanvas::SetTextColor(TColor color)
{
    TCanvas::SetTextColor(color);
    if (Recording() && Plain(color) != dc_.textColor) {
        dc_.textColor = Plain(color);
        writer_.Record(emf::EMR_SETTEXTCOLOR, {dc_.textColor});
    }
}

TSize TMetafileCanvas::DeviceSize() const
{
    // Never smaller than the reference device, but as large as the metafile when the metafile is
    // larger.
    return {std::max(emf::kRefDeviceWidth, metafile_.Width()), std::max(emf::kRefDeviceHeight, metafile_.Height())};
}

void TMetafileCanvas::SetStretchBltMode(int mode)
{
    // Written with each picture, where the page needs it.
    TCanvas::SetStretchBltMode(mode);
}

} // namespace plat
