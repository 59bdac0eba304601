/*
 * Plays an enhanced metafile onto a canvas, scaled into a destination rectangle, and decodes
 * device-independent bitmaps into images. Play builds a Player, and its Run reads the header for
 * device pixels per millimetre and the page scale. Run then builds a guard box around the visible
 * area, saves the canvas context and feeds every record to Handle. Handle keeps the recorded
 * drawing state in s_ and recomputes the logical-to-target transform through Remap whenever a
 * mapping record changes it. It sends drawing to the canvas with coordinates clamped into the
 * guard. Object records fill the handle table objects_, whose entries selections copy into s_; Run
 * restores the canvas and its pen, brush and font at the end.
 */
#include "platform/metafile/MetafilePlayer.h"

#include "platform/core/Text.h"
#include "platform/graphics/Geometry.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

namespace plat {

namespace {

// Running total of pixels decoded by DibToImage in any thread; relaxed order suffices since only
// the count is read.
std::atomic<uint64_t> dibPixelsDecoded{0};

} // namespace

uint64_t DibPixelsDecoded() { return dibPixelsDecoded.load(std::memory_order_relaxed); }

// Decodes the whole bitmap by passing its full extent as the part.
QImage DibToImage(const emf::TDibView &dib) { return DibToImage(dib, QRect(0, 0, dib.Width, dib.Height)); }

QImage DibToImage(const emf::TDibView &dib, const QRect &part)
{
    // The part is cut to the bitmap, e.g. QRect(-5, 0, 20, 10) on a 16x8 bitmap becomes columns
    // 0..14, rows 0..7, a 15x8 image.
    const QRect r = part.intersected(QRect(0, 0, dib.Width, dib.Height));
    if (r.isEmpty())
        return {};
    QImage img(r.width(), r.height(), QImage::Format_RGB32);
    // An image that could not be allocated is returned null, and the counter is left unchanged.
    if (img.isNull())
        return img;
    // Counted in 64 bits before decoding, so a large part cannot overflow the product.
    dibPixelsDecoded.fetch_add(uint64_t(r.width()) * uint64_t(r.height()), std::memory_order_relaxed);
    // Indexed pixels through the whole table once: entries past the
    // bitmap's own are black.
    QRgb palette[256];
    std::fill(std::begin(palette), std::end(palette), qRgb(0, 0, 0));
    // Only indexed formats read the colour table, which follows the header at four bytes per
    // entry; at most 256 and at most Colors entries are read.
    if (dib.BitCount <= 8)
        for (uint32_t i = 0; i < 256 && i < dib.Colors; ++i) {
            const uint8_t *q = dib.Info + emf::kBitmapInfoHeaderSize + 4 * i;  // blue, green, red
            palette[i] = qRgb(q[2], q[1], q[0]);
        }
    const int left = r.left(), width = r.width();
    for (int y = 0; y < r.height(); ++y) {
        const int row = r.top() + y;
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(y));
        // A bottom-up bitmap stores its last visible row first, so for Height 8 image row 2 comes
        // from stored row 5; the offset is 64-bit so row times Stride cannot overflow int.
        const uint8_t *src = dib.Bits + uint64_t(dib.TopDown ? row : dib.Height - 1 - row) * dib.Stride;
        switch (dib.BitCount) {
        case 1:
            for (int x = 0; x < width; ++x) {
                const int at = left + x;
                // Most significant bit first: pixel 10 is byte 1, shifted right by 7 - 2 = 5.
                dst[x] = palette[(src[at >> 3] >> (7 - (at & 7))) & 1];
            }
            break;
        case 4:
            for (int x = 0; x < width; ++x) {
                const int at = left + x;
                // Even pixels sit in the high nibble, odd ones in the low: pixel 5 is the low
                // nibble of byte 2.
                dst[x] = palette[(src[at >> 1] >> ((at & 1) ? 0 : 4)) & 0x0F];
            }
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                dst[x] = palette[src[left + x]];
            break;
        case 24: {
            // Blue, green, red and the next pixel's blue, read as one word
            // whose top byte becomes the opaque alpha; the last pixel of a
            // row on its own, since its fourth byte may lie past the bits.
            src += 3 * size_t(left);
            int x = 0;
            for (; x + 1 < width; ++x, src += 3) {
                uint32_t v;
                std::memcpy(&v, src, 4);
                // Read little-endian, bytes B, G, R, B' become 0xB'RRGGBB, which is already QRgb's
                // layout once the top byte is forced to 0xFF.
                dst[x] = qFromLittleEndian(v) | 0xFF000000u;
            }
            // With a width of 1 the loop never runs and x stays 0, so this single pixel is the
            // whole row.
            dst[x] = qRgb(src[2], src[1], src[0]);
            break;
        }
        // Every other BitCount, 32 included, is read as four bytes per pixel with the fourth
        // ignored.
        default:
            src += 4 * size_t(left);
            for (int x = 0; x < width; ++x, src += 4)
                dst[x] = qRgb(src[2], src[1], src[0]);
            break;
        }
    }
    return img;
}

} // namespace plat

// Inside the format's namespace, its constants are the ones meant.
namespace plat::emf {
namespace {

// Coordinates that reach the canvas stay well inside int.
constexpr double kLimit = 1 << 28;

// Clamps to plus or minus 2^28, then rounds half up: 2.5 gives 3, -2.5 gives -2; NaN fails the
// first test and gives -2^28.
int Round(double v)
{
    if (!(v > -kLimit))
        return -int(kLimit);
    if (!(v < kLimit))
        return int(kLimit);
    return static_cast<int>(std::floor(v + 0.5));
}

// A pen as recorded, width in logical units; ApplyPen draws a width of 0 or less as a thin pen.
struct PenDesc {
    uint32_t style = PS_SOLID;
    int width = 0;
    TColor color = clBlack;
};

struct BrushDesc {
    uint32_t style = BS_SOLID, hatch = 0;
    TColor color = clWhite;
};

// One handle-table slot; kind says which of the three descriptions holds, and the others keep
// whatever they held before.
struct Object {
    enum Kind { Free, Pen, Brush, Font } kind = Free;
    PenDesc pen;
    BrushDesc brush;
    TEmrLogFont font;
};

// The recorded context state; SAVEDC pushes a copy of it and RESTOREDC brings one back.
struct State {
    double curX = 0, curY = 0; // current position, target units, not clamped
    int mapMode = 1; // MM_TEXT
    TSize windowExt{1, 1}, viewportExt{1, 1};
    TPoint windowOrg, viewportOrg;
    PenDesc pen;
    BrushDesc brush;
    TEmrLogFont font;
    TColor textColor = clBlack;
};

// One playback; canvas and metafile are held by reference, so both must outlive Run.
class Player {
public:
    Player(TCanvas &canvas, const TMetafile &mf, const TRect &dest) : c_(canvas), mf_(mf), dest_(dest) {}
    TEmfEnumResult Run();

private:
    bool Handle(const TEmfRecord &rec);
    void Remap();
    // Map a logical coordinate to the target as a double, unclamped, using the coefficients from
    // Remap.
    double XD(double x) const { return ax_ * x + bx_; }
    double YD(double y) const { return ay_ * y + by_; }
    // Everything that reaches the canvas lies inside the guard, a box around
    // what can be seen; this bounds the canvas's work for wild coordinates.
    int GX(double x) const { return std::clamp(Round(x), guard_.Left, guard_.Right); }
    int GY(double y) const { return std::clamp(Round(y), guard_.Top, guard_.Bottom); }
    // Map and then round and clamp into the guard.
    int X(double x) const { return GX(XD(x)); }
    int Y(double y) const { return GY(YD(y)); }
    TPoint P(TPoint p) const { return {X(p.X), Y(p.Y)}; }
    std::vector<TPoint> ClipPolygon(const std::vector<TPoint> &points) const;
    void Line(double x0, double y0, double x1, double y1);
    // Both corners are mapped and then ordered, so the result has Left <= Right and Top <= Bottom
    // even when an axis is flipped, as in MM_HIMETRIC.
    TRect R(const TRect &r) const
    {
        const int l = X(r.Left), t = Y(r.Top), rr = X(r.Right), b = Y(r.Bottom);
        return {std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
    }
    // Scales a logical length to pixels as a magnitude, capped at 65536 before rounding, so the
    // sign of the scale does not matter.
    int Length(double v, double scale) const { return Round(std::min(std::fabs(v * scale), double(1 << 16))); }
    void ApplyPen();
    void ApplyBrush(bool realise);
    void ApplyFont(bool realise);
    void Select(uint32_t index);
    void Text(const TEmfRecord &rec);
    void Blt(const TEmfRecord &rec);

    TCanvas &c_;
    const TMetafile &mf_;
    TRect dest_;
    // 96 pixels per inch in pixels per millimetre, kept when the header gives no positive device
    // or millimetre size.
    double ppmmX_ = 96 / 25.4, ppmmY_ = 96 / 25.4;
    double pageScaleX_ = 1, pageScaleY_ = 1;
    // Target = a * logical + b on each axis; Remap sets all four.
    double ax_ = 1, bx_ = 0, ay_ = 1, by_ = 0;
    std::vector<Object> objects_;
    State s_;
    std::vector<State> stack_;
    // The canvas's clip before playback, restored by a clip-region reset; empty when the canvas
    // had none.
    std::optional<TRect> initialClip_;
    TRect guard_;
};

TEmfEnumResult Player::Run()
{
    const TEmfHeader h = mf_.Header();
    // E.g. 1920 device pixels over 508 mm gives about 3.78 pixels per millimetre.
    if (h.Device.cx > 0 && h.Millimeters.cx > 0)
        ppmmX_ = double(h.Device.cx) / h.Millimeters.cx;
    if (h.Device.cy > 0 && h.Millimeters.cy > 0)
        ppmmY_ = double(h.Device.cy) / h.Millimeters.cy;
    // The page's extent in reference pixels, as whole pixels like its size.
    const double pageW = std::floor(mf_.MMWidth() * ppmmX_ / 100 + 0.5);
    const double pageH = std::floor(mf_.MMHeight() * ppmmY_ / 100 + 0.5);
    // The negated test also rejects NaN; an empty page or destination returns a default result
    // without touching the canvas.
    if (!(pageW >= 1 && pageH >= 1) || dest_.Width() == 0 || dest_.Height() == 0)
        return {};
    // E.g. a destination 397 wide over a page 794 wide gives 0.5.
    pageScaleX_ = dest_.Width() / pageW;
    pageScaleY_ = dest_.Height() / pageH;
    objects_.resize(h.Handles);
    Remap();
    // The destination with its corners ordered, widened to cover a non-empty canvas clip.
    TRect seen{std::min(dest_.Left, dest_.Right), std::min(dest_.Top, dest_.Bottom), std::max(dest_.Left, dest_.Right),
               std::max(dest_.Top, dest_.Bottom)};
    const TRect clip = c_.ClipRect();
    if (!clip.IsEmpty())
        seen = {std::min(seen.Left, clip.Left), std::min(seen.Top, clip.Top), std::max(seen.Right, clip.Right),
                std::max(seen.Bottom, clip.Bottom)};
    // The margin is the larger side plus 64: seen (0,0)-(800,600) gives 864 and a guard of
    // (-864,-864)-(1664,1464), each side then limited to 2^28.
    const int64_t margin = std::max<int64_t>(seen.Width(), seen.Height()) + 64;
    auto limit = [](int64_t v) { return int(std::clamp<int64_t>(v, -int64_t(kLimit), int64_t(kLimit))); };
    guard_ = {limit(seen.Left - margin), limit(seen.Top - margin), limit(seen.Right + margin),
              limit(seen.Bottom + margin)};
    // The current position starts at the logical origin.
    s_.curX = XD(0);
    s_.curY = YD(0);

    // Copied now and set back after RestoreDC below.
    const TPen pen0(c_.Pen());
    const TBrush brush0(c_.Brush());
    const TFont font0(c_.Font());
    // Taken before SaveDC so it is the clip the caller set.
    if (c_.HasClip())
        initialClip_ = c_.ClipRect();
    const int level = c_.SaveDC();
    // The page was recorded from a fresh context.
    c_.SetTextAlign(TA_LEFT | TA_TOP);
    c_.SetBkMode(plat::OPAQUE);
    c_.SetBkColor(clWhite);
    c_.SetTextColor(clBlack);
    c_.SetStretchBltMode(BLACKONWHITE);
    // The default State gives a solid black thin pen and a solid white brush.
    ApplyPen();
    ApplyBrush(false);

    // Handle returns true for every record, so it never stops the enumeration early.
    const TEmfEnumResult result = mf_.Enumerate([this](const TEmfRecord &rec) { return Handle(rec); });

    c_.RestoreDC(level);
    c_.SetPen(pen0);
    c_.SetBrush(brush0);
    c_.SetFont(font0);
    return result;
}

void Player::Remap()
{
    // MM_TEXT and unknown modes keep one logical unit per reference pixel.
    double sx = 1, sy = 1;
    const TSize we = s_.windowExt, ve = s_.viewportExt;
    switch (s_.mapMode) {
    case MM_ANISOTROPIC:
        // E.g. a viewport extent of 100 over a window extent of 1000 gives 0.1; Handle never
        // stores a zero extent, so no division by zero.
        sx = double(ve.cx) / we.cx;
        sy = double(ve.cy) / we.cy;
        break;
    // The smaller magnitude is used on both axes, each with its own sign: x = 0.5, y = -0.2 gives
    // 0.2 and -0.2.
    case MM_ISOTROPIC: {
        const double x = double(ve.cx) / we.cx, y = double(ve.cy) / we.cy;
        const double m = std::min(std::fabs(x), std::fabs(y));
        sx = std::copysign(m, x);
        sy = std::copysign(m, y);
        break;
    }
    // The metric and English modes count y upward, hence the negated y scale; 0.01 inch is 0.254
    // mm and a twip is 1/1440 inch.
    case MM_LOMETRIC: sx = ppmmX_ / 10; sy = -ppmmY_ / 10; break;
    case MM_HIMETRIC: sx = ppmmX_ / 100; sy = -ppmmY_ / 100; break;
    case MM_LOENGLISH: sx = ppmmX_ * 0.254; sy = -ppmmY_ * 0.254; break;
    case MM_HIENGLISH: sx = ppmmX_ * 0.0254; sy = -ppmmY_ * 0.0254; break;
    case MM_TWIPS: sx = ppmmX_ * 25.4 / 1440; sy = -ppmmY_ * 25.4 / 1440; break;
    default: break;
    }
    // logical -> reference pixels -> target
    ax_ = sx * pageScaleX_;
    // E.g. window origin 100, sx 0.5, viewport origin 0, page scale 2 and dest.Left 10 give ax_ 1
    // and bx_ -90, so logical 100 lands on dest.Left.
    bx_ = (s_.viewportOrg.X - s_.windowOrg.X * sx) * pageScaleX_ + dest_.Left;
    ay_ = sy * pageScaleY_;
    by_ = (s_.viewportOrg.Y - s_.windowOrg.Y * sy) * pageScaleY_ + dest_.Top;
}

// Sutherland-Hodgman against the guard; the fill inside stays as it was.
std::vector<TPoint> Player::ClipPolygon(const std::vector<TPoint> &points) const
{
    struct Pt { double x, y; };
    std::vector<Pt> poly;
    poly.reserve(points.size());
    // When every mapped point is already inside the guard, clipping is skipped.
    bool inside = true;
    for (const TPoint &p : points) {
        poly.push_back({XD(p.X), YD(p.Y)});
        inside = inside && poly.back().x >= guard_.Left && poly.back().x <= guard_.Right &&
                 poly.back().y >= guard_.Top && poly.back().y <= guard_.Bottom;
    }
    if (!inside) {
        // One pass per guard side; an empty polygon ends the passes early.
        for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
            auto in = [&](const Pt &p) {
                switch (edge) {
                case 0: return p.x >= guard_.Left;
                case 1: return p.x <= guard_.Right;
                case 2: return p.y >= guard_.Top;
                default: return p.y <= guard_.Bottom;
                }
            };
            auto cut = [&](const Pt &a, const Pt &b) {
                const double bound = edge == 0 ? guard_.Left : edge == 1 ? guard_.Right : edge == 2 ? guard_.Top : guard_.Bottom;
                // cut is only called when a and b lie on opposite sides of the bound, so the
                // divisor is never zero: a.x -100, b.x 100, bound -50 give t 0.25 and x -50.
                const double t = edge < 2 ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
                return Pt{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            };
            std::vector<Pt> out;
            for (size_t i = 0; i < poly.size(); ++i) {
                const Pt &a = poly[i], &b = poly[(i + 1) % poly.size()];
                // Per edge a->b: entering adds the crossing then b, staying inside adds b, leaving
                // adds the crossing, and staying outside adds nothing.
                if (in(b)) {
                    if (!in(a))
                        out.push_back(cut(a, b));
                    out.push_back(b);
                } else if (in(a)) {
                    out.push_back(cut(a, b));
                }
            }
            poly.swap(out);
        }
    }
    std::vector<TPoint> result;
    result.reserve(poly.size());
    for (const Pt &p : poly)
        result.push_back({GX(p.x), GY(p.y)});
    return result;
}

// A line from the current position; the canvas gets only the part inside the guard.
void Player::Line(double x0, double y0, double x1, double y1)
{
    // Clipped on copies, so the move below still uses the unclipped end point.
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (ClipSegment(ax, ay, bx, by, guard_.Left, guard_.Top, guard_.Right, guard_.Bottom)) {
        c_.MoveTo(GX(ax), GY(ay));
        c_.LineTo(GX(bx), GY(by));
    }
    // The pen ends at the end point, clamped, even when no part of the line was inside.
    c_.MoveTo(GX(x1), GY(y1));
}

void Player::ApplyPen()
{
    TPen p;
    // Styles past PS_INSIDEFRAME fall back to solid.
    p.SetStyle((s_.pen.style & PS_STYLE_MASK) <= PS_INSIDEFRAME ? TPenStyle(s_.pen.style & PS_STYLE_MASK) : psSolid);
    // Width is scaled by the x scale only, and never below 1: width 10 at ax_ 0.04 gives 0.4,
    // which rounds to 0 and is raised to 1.
    p.SetWidth(s_.pen.width <= 0 ? 0 : std::max(1, Length(s_.pen.width, ax_)));
    p.SetColor(s_.pen.color);
    c_.SetPen(p);
}

// Realising an object at once, where the page selected it, makes its side
// effects on the background and text colours fall where they fell while the
// page was recorded.
void Player::ApplyBrush(bool realise)
{
    TBrush b;
    b.SetColor(s_.brush.color);
    // Hatch indices 0 to 5 map onto consecutive styles from bsHorizontal, other hatches draw
    // solid, and other styles keep TBrush's own default.
    if (s_.brush.style == BS_NULL)
        b.SetStyle(bsClear);
    else if (s_.brush.style == BS_HATCHED)
        b.SetStyle(s_.brush.hatch <= 5 ? TBrushStyle(int(bsHorizontal) + int(s_.brush.hatch)) : bsSolid);
    c_.SetBrush(b);
    // Filling an empty rectangle makes the canvas realise the brush without painting anything.
    if (realise)
        c_.FillRect(Rect(0, 0, 0, 0));
}

void Player::ApplyFont(bool realise)
{
    const TEmrLogFont &lf = s_.font;
    TFont f(c_.Font());
    // An empty face name takes the default TFont name.
    f.SetName(lf.FaceName.empty() ? TFont().Name() : Utf16ToUtf8(lf.FaceName));
    int height = 0;
    if (lf.Height != 0) {
        // Scaled by the y scale and kept between 1 and the guard's larger side, with the recorded
        // sign restored: -12 at ay_ 2 gives -24.
        const int most = std::max(guard_.Width(), guard_.Height());
        height = std::clamp(Length(lf.Height, ay_), 1, std::max(1, most));
        if (lf.Height < 0)
            height = -height;
    }
    f.SetHeight(height);
    TFontStyles style = 0;
    // Weights of 600 and above draw bold.
    if (lf.Weight >= 600)
        style |= fsBold;
    if (lf.Italic)
        style |= fsItalic;
    if (lf.Underline)
        style |= fsUnderline;
    if (lf.StrikeOut)
        style |= fsStrikeOut;
    f.SetStyle(style);
    f.SetCharset(lf.CharSet);
    // Escapement is taken modulo 3600, so 4500 gives 900; a negative value stays negative.
    f.SetOrientation(lf.Escapement % 3600); // the page's angle, in one turn
    // Only the low two bits choose the pitch; 0 and 3 give the default.
    const int pitch = lf.PitchAndFamily & 3;
    f.SetPitch(pitch == 1 ? TFontPitch::fpFixed : pitch == 2 ? TFontPitch::fpVariable : TFontPitch::fpDefault);
    f.SetColor(s_.textColor);
    c_.SetFont(f);
    // Asking for metrics makes the canvas realise the font right away.
    if (realise)
        c_.TextMetrics();
}

void Player::Select(uint32_t index)
{
    // Stock objects carry the flag bit; the rest is a stock id.
    if (index & ENHMETA_STOCK_OBJECT) {
        const uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
        static const int greys[5] = {255, 192, 128, 64, 0};
        // Brush ids up to BLACK_BRUSH pick a grey from the table, white down to black.
        if (stock <= BLACK_BRUSH) {
            s_.brush = {BS_SOLID, 0, RGB(greys[stock], greys[stock], greys[stock])};
        } else if (stock == NULL_BRUSH) {
            s_.brush = {BS_NULL, 0, clBlack};
        } else if (stock == WHITE_PEN || stock == BLACK_PEN) {
            s_.pen = {PS_SOLID, 0, stock == WHITE_PEN ? clWhite : clBlack};
        } else if (stock == NULL_PEN) {
            s_.pen = {PS_NULL, 0, clBlack};
        } else if (stock >= 10 && stock <= 17 && stock != 15) {
            s_.font = TEmrLogFont{};
            ApplyFont(true);
            return;
        } else {
            // Any other stock id changes nothing.
            return;
        }
        // A stock brush is realised at once, a stock pen only by ApplyPen before the next drawing.
        if (stock <= NULL_BRUSH)
            ApplyBrush(true);
        return;
    }
    const Object &o = objects_[index];
    switch (o.kind) {
    // A pen is applied lazily by each drawing record; brushes and fonts are realised at selection.
    case Object::Pen: s_.pen = o.pen; break;
    case Object::Brush: s_.brush = o.brush; ApplyBrush(true); break;
    case Object::Font: s_.font = o.font; ApplyFont(true); break;
    default: break; // nothing there: the selection fails, as it would on the platform
    }
}

bool Player::Handle(const TEmfRecord &rec)
{
    const uint32_t type = rec.Type();
    switch (type) {
    case EMR_SETMAPMODE:
        // Out-of-range modes are ignored, but Remap still runs.
        if (rec.I32(8) >= MM_TEXT && rec.I32(8) <= MM_ANISOTROPIC)
            s_.mapMode = rec.I32(8);
        Remap();
        break;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        const TSize e = rec.SizeAt(8);
        // Zero extents are rejected, which keeps Remap's divisions defined.
        if (e.cx != 0 && e.cy != 0)
            (type == EMR_SETWINDOWEXTEX ? s_.windowExt : s_.viewportExt) = e;
        Remap();
        break;
    }
    case EMR_SETWINDOWORGEX: s_.windowOrg = rec.PointAt(8); Remap(); break;
    case EMR_SETVIEWPORTORGEX: s_.viewportOrg = rec.PointAt(8); Remap(); break;
    case EMR_SETBKMODE: c_.SetBkMode(rec.I32(8)); break;
    // Only the low 24 bits are kept as the colour.
    case EMR_SETBKCOLOR: c_.SetBkColor(TColor(rec.U32(8) & 0xFFFFFF)); break;
    case EMR_SETTEXTCOLOR:
        s_.textColor = TColor(rec.U32(8) & 0xFFFFFF);
        c_.SetTextColor(s_.textColor);
        // The font carries the text colour, so it is rebuilt.
        ApplyFont(false);
        break;
    case EMR_SETTEXTALIGN: c_.SetTextAlign(rec.U32(8)); break;
    case EMR_SETSTRETCHBLTMODE: c_.SetStretchBltMode(rec.I32(8)); break;
    case EMR_MOVETOEX:
        // The position is kept unclamped in target units so later lines start from the true point.
        s_.curX = XD(rec.I32(8));
        s_.curY = YD(rec.I32(12));
        c_.MoveTo(GX(s_.curX), GY(s_.curY));
        break;
    case EMR_LINETO: {
        ApplyPen();
        ApplyBrush(false);
        const double x = XD(rec.I32(8)), y = YD(rec.I32(12));
        Line(s_.curX, s_.curY, x, y);
        s_.curX = x;
        s_.curY = y;
        break;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT: {
        ApplyPen();
        ApplyBrush(false);
        const TRect b = rec.RectAt(8);
        // Corners are mapped but not ordered; RoundRect's corner sizes are scaled per axis as
        // magnitudes.
        const int l = X(b.Left), t = Y(b.Top), r = X(b.Right), bt = Y(b.Bottom);
        if (type == EMR_RECTANGLE)
            c_.Rectangle(l, t, r, bt);
        else if (type == EMR_ELLIPSE)
            c_.Ellipse(l, t, r, bt);
        else
            c_.RoundRect(l, t, r, bt, Length(rec.I32(24), ax_), Length(rec.I32(28), ay_));
        break;
    }
    case EMR_POLYGON:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16: {
        TEmrPoly poly;
        if (!ParsePoly(rec, poly))
            break;
        ApplyPen();
        ApplyBrush(false);
        // Polygons go through the clipper; a polyline entirely inside the guard is drawn at once,
        // otherwise segment by segment with Line.
        if (type == EMR_POLYGON || type == EMR_POLYGON16) {
            c_.Polygon(ClipPolygon(poly.Points));
        } else if (std::all_of(poly.Points.begin(), poly.Points.end(), [this](const TPoint &p) {
                       const double x = XD(p.X), y = YD(p.Y);
                       return x >= guard_.Left && x <= guard_.Right && y >= guard_.Top && y <= guard_.Bottom;
                   })) {
            for (TPoint &p : poly.Points)
                p = P(p);
            c_.Polyline(poly.Points);
        } else {
            // Line moves the pen to each segment's end, so the position from before the polyline
            // is restored.
            const TPoint keep = c_.PenPos();
            for (size_t i = 0; i + 1 < poly.Points.size(); ++i)
                Line(XD(poly.Points[i].X), YD(poly.Points[i].Y), XD(poly.Points[i + 1].X), YD(poly.Points[i + 1].Y));
            c_.MoveTo(keep.X, keep.Y);
        }
        break;
    }
    case EMR_SETPIXELV: c_.SetPixel(X(rec.I32(8)), Y(rec.I32(12)), TColor(rec.U32(16) & 0xFFFFFF)); break;
    case EMR_INTERSECTCLIPRECT: c_.IntersectClipRect(R(rec.RectAt(8))); break;
    case EMR_EXCLUDECLIPRECT: c_.ExcludeClipRect(R(rec.RectAt(8))); break;
    case EMR_EXTSELECTCLIPRGN:
        // Only the reset to the initial clip; region data is not drawn.
        if (rec.U32(8) == 0 && rec.I32(12) == RGN_COPY)
            c_.SelectClipRect(initialClip_ ? &*initialClip_ : nullptr);
        break;
    case EMR_SAVEDC:
        // Saves beyond kMaxSavedStates are ignored on both the canvas and the stack.
        if (int(stack_.size()) < kMaxSavedStates) {
            c_.SaveDC();
            stack_.push_back(s_);
        }
        break;
    case EMR_RESTOREDC: {
        const int rel = rec.I32(8), depth = int(stack_.size());
        // A negative value counts back from the top (-1 pops one), and one below -depth gives 0
        // and is ignored; a positive value is an absolute level, e.g. depth 3, rel 2 pops 2.
        const int back = rel < 0 ? (rel < -depth ? 0 : -rel) : depth - rel + 1;
        if (back < 1 || back > depth)
            break;
        // The canvas goes back the same number of levels as the state stack.
        c_.RestoreDC(-back);
        s_ = stack_[size_t(depth - back)];
        stack_.resize(size_t(depth - back));
        Remap();
        // After the canvas is restored, pen, brush and font are rebuilt from the restored s_.
        c_.Refresh();
        ApplyPen();
        ApplyBrush(false);
        ApplyFont(false);
        break;
    }
    case EMR_SELECTOBJECT: Select(rec.U32(8)); break;
    case EMR_CREATEPEN: {
        TEmrCreatePen p;
        if (ParseCreatePen(rec, p)) {
            // Slots are filled only here; EMR_DELETEOBJECT marks them Free, and later selecting a
            // Free slot changes nothing.
            Object &o = objects_[p.Handle];
            o.kind = Object::Pen;
            o.pen = {p.Style, p.Width, p.Color};
        }
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        TEmrCreateBrush b;
        if (ParseCreateBrush(rec, b)) {
            Object &o = objects_[b.Handle];
            o.kind = Object::Brush;
            o.brush = {b.Style, b.Hatch, b.Color};
        }
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        TEmrLogFont f;
        if (ParseLogFont(rec, f)) {
            Object &o = objects_[f.Handle];
            o.kind = Object::Font;
            o.font = std::move(f);
        }
        break;
    }
    case EMR_DELETEOBJECT: objects_[rec.U32(8)].kind = Object::Free; break;
    case EMR_EXTTEXTOUTW: Text(rec); break;
    case EMR_GRADIENTFILL: {
        TEmrGradientFill g;
        // Each box is mapped corner by corner without ordering.
        if (ParseGradientFill(rec, g))
            for (const TEmrGradientRect &r : g.Rects)
                c_.GradientFillRect({X(r.Box.Left), Y(r.Box.Top), X(r.Box.Right), Y(r.Box.Bottom)}, r.Start, r.Stop,
                                    g.Vertical);
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS: Blt(rec); break;
    default: break;
    }
    return true;
}

void Player::Text(const TEmfRecord &rec)
{
    TEmrExtTextOut t;
    // Text given as glyph indices is not drawn.
    if (!ParseExtTextOut(rec, t) || (t.Options & ETO_GLYPH_INDEX))
        return;
    ApplyFont(false);
    ApplyBrush(false);
    const String text = Utf16ToUtf8(t.Text);
    // One advance per UTF-16 unit of the text as converted to UTF-8 and back; units past the
    // recorded advances get 0.
    const size_t units = Utf8ToUtf16(text).size();
    std::vector<int> dx;
    if (!t.Dx.empty()) {
        // Placed on the rounded running sum, so that rounding does not add up.
        dx.resize(units, 0);
        // E.g. advances 10, 10, 10 at a scale of 0.33 place characters at 0, 3.3, 6.6, 9.9,
        // rounded to 0, 3, 7, 10, giving 3, 4, 3: 10 in all rather than 9.
        double pos = t.Reference.X;
        int at = X(pos);
        for (size_t i = 0; i < units && i < t.Dx.size(); ++i) {
            pos += t.Dx[i];
            const int next = X(pos);
            dx[i] = next - at;
            at = next;
        }
    }
    // Only these three options reach the canvas.
    const unsigned options = t.Options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING);
    const TRect clip = R(t.Clip);
    // The clip box is passed only when the text is opaque or clipped.
    const bool boxed = options & (ETO_OPAQUE | ETO_CLIPPED);
    c_.ExtTextOut(X(t.Reference.X), Y(t.Reference.Y), options, boxed ? &clip : nullptr, text,
                  dx.empty() ? nullptr : dx.data());
}

void Player::Blt(const TEmfRecord &rec)
{
    TEmrBlt b;
    if (!ParseBlt(rec, b))
        return;
    // The far corner is summed in 64 bits so a large offset plus extent cannot overflow.
    const int64_t x2 = int64_t(b.XDest) + b.CxDest, y2 = int64_t(b.YDest) + b.CyDest;
    const int l = X(b.XDest), t = Y(b.YDest), r = X(double(x2)), bt = Y(double(y2));
    const TRect dest{std::min(l, r), std::min(t, bt), std::max(l, r), std::max(t, bt)};
    // Without a source, only PATCOPY draws, filling with the current brush; other operations draw
    // nothing.
    if (!b.HasSource) {
        if (b.Rop == PATCOPY) {
            ApplyBrush(false);
            c_.FillRect(dest);
        }
        return;
    }
    // The source rectangle counts rows from the bottom of a bottom-up DIB.
    int64_t sx = b.XSrc, sy = b.YSrc, sw = b.CxSrc, sh = b.CySrc;
    // E.g. Height 100, YSrc 10 and CySrc 20 give row 70 from the top.
    if (rec.Type() == EMR_STRETCHDIBITS && !b.Dib.TopDown)
        sy = int64_t(b.Dib.Height) - sy - sh;
    // The source is cut to the bitmap; an empty source or destination draws nothing.
    const int64_t cl = std::max<int64_t>(sx, 0), ct = std::max<int64_t>(sy, 0);
    const int64_t cr = std::min<int64_t>(sx + sw, b.Dib.Width), cb = std::min<int64_t>(sy + sh, b.Dib.Height);
    if (cr <= cl || cb <= ct || dest.IsEmpty())
        return;
    // Only the part that is drawn is decoded.
    QImage part = DibToImage(b.Dib, QRect(int(cl), int(ct), int(cr - cl), int(cb - ct)));
    if (part.isNull())
        return;
    // A reversed axis mapping flips the image, since dest itself was ordered.
    const bool flipX = r < l, flipY = bt < t;
    if (flipX || flipY)
        part = part.mirrored(flipX, flipY);
    c_.StretchDrawImage(dest, part, Rect(0, 0, part.width(), part.height()));
}

} // namespace

// Plays the whole metafile into dest on canvas, returning what the enumeration returned.
TEmfEnumResult Play(TCanvas &canvas, const TMetafile &metafile, const TRect &dest)
{
    return Player(canvas, metafile, dest).Run();
}

} // namespace plat::emf

namespace plat {

// The same entry point from the plat namespace.
emf::TEmfEnumResult PlayMetafile(TCanvas &canvas, const TMetafile &metafile, const TRect &dest)
{
    return emf::Play(canvas, metafile, dest);
}

} // namespace plat
