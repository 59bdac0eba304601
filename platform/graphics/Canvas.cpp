/*
 * Draws GDI-style onto either a QImage, through a QPainter the canvas owns, or a caller's
 * QPainter. It keeps a pen, brush and font whose changes clear validity bits, and maps logical to
 * device coordinates by the map mode, window and viewport held in state_. Each drawing call first
 * rebuilds what it needs with RequiredState. It then opens a PaintScope that supplies an active
 * painter with the canvas clip, converts coordinates through LPtoDP or DeviceRect, and draws.
 * One-pixel pens are stepped pixel by pixel with their dash patterns. Text is placed from the
 * scaled font's advances and drawn as glyph runs from a cache of raw fonts. SaveDC and RestoreDC
 * stack state_ with the pen position.
 */
#include "platform/graphics/Canvas.h"
#include "platform/core/Text.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Geometry.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace plat {

namespace {

// Device coordinates are held well inside int, so that wild logical values
// (from a damaged page, say) cannot overflow the geometry below.
constexpr double kDeviceLimit = 1 << 28;

// Clamps to ±2^28 and sends NaN to the low end; floor(v+0.5) rounds halves upward, so 2.5 gives 3
// and -2.5 gives -2.
int RoundHalfUp(double v)
{
    if (!(v > -kDeviceLimit))  // also NaN
        return -static_cast<int>(kDeviceLimit);
    if (v > kDeviceLimit)
        return static_cast<int>(kDeviceLimit);
    return static_cast<int>(std::floor(v + 0.5));
}

QColor QtColor(TColor c) { return QColor::fromRgb(ToQRgb(c)); }

// The painter's device in the painter's own coordinates (the canvas's device
// pixels): what any drawing can reach. A caller's painter may be moved or
// scaled; one that cannot be inverted reaches nothing.
QRect Reachable(const QPainter &p)
{
    const QPaintDevice *d = p.device();
    if (!d)
        return {};
    bool invertible = false;
    const QTransform back = p.worldTransform().inverted(&invertible);
    if (!invertible)
        return {};
    // The device rectangle is mapped back through the inverse transform and rounded outward;
    // QRect's right and bottom are inclusive, hence the -1. Worked example: a painter translated
    // by (10, 0) on a device 100 wide reaches x from -10 to 89.
    const QRectF r = back.mapRect(QRectF(0, 0, d->width(), d->height()));
    const auto cut = [](double v) { return static_cast<int>(std::clamp(v, -kDeviceLimit, kDeviceLimit)); };
    const int l = cut(std::floor(r.left())), t = cut(std::floor(r.top()));
    return QRect(QPoint(l, t), QPoint(cut(std::ceil(r.right())) - 1, cut(std::ceil(r.bottom())) - 1));
}

// Raw fonts by face and pixel size. Changing a raw font's size throws its
// glyph cache away, and text is drawn in a handful of sizes over and over, so
// each size keeps its own font. A zooming preview brings ever new sizes: the
// least recently used go once the cache is full. The cache is never
// destroyed: its fonts must not outlive the GUI application in a static
// destructor.
QRawFont &RawFontFor(const std::shared_ptr<const TTrueTypeFace> &face, double pixelSize)
{
    struct Entry {
        std::shared_ptr<const TTrueTypeFace> face;
        double size;
        QRawFont font;
        // The clock value at the last lookup; the smallest marks the least recently used entry.
        uint64_t used;
    };
    constexpr size_t kMaxFonts = 48;
    static auto &bases = *new std::map<std::shared_ptr<const TTrueTypeFace>, QRawFont>;
    static auto &sized = *new std::vector<Entry>;
    static uint64_t clock = 0;
    // The vector is full at kMaxFonts and never grows past it, so entries are never moved; a
    // returned reference stays valid until a later call reuses its slot.
    if (sized.capacity() < kMaxFonts)
        sized.reserve(kMaxFonts);  // entries stay put while a caller holds one
    ++clock;
    for (Entry &e : sized)
        if (e.face == face && e.size == pixelSize) {
            e.used = clock;
            return e.font;
        }
    auto it = bases.find(face);
    if (it == bases.end()) {
        // A face is loaded from its file bytes once; the map holds a shared_ptr to it, which keeps
        // the face alive while cached.
        const auto &d = face->FileData();
        QByteArray bytes(reinterpret_cast<const char *>(d.data()), static_cast<qsizetype>(d.size()));
        it = bases.emplace(face, QRawFont(bytes, 12.0)).first;
    }
    // The copy gets the new pixel size, while the base keeps its own size and glyph cache.
    QRawFont font = it->second;
    font.setPixelSize(pixelSize);
    if (sized.size() >= kMaxFonts) {
        // When the cache is full, a linear scan finds the smallest used value and that slot is
        // overwritten.
        auto oldest = std::min_element(sized.begin(), sized.end(),
                                       [](const Entry &a, const Entry &b) { return a.used < b.used; });
        *oldest = Entry{face, pixelSize, font, clock};
        return oldest->font;
    }
    sized.push_back(Entry{face, pixelSize, font, clock});
    return sized.back().font;
}

// On/off run lengths of the styled one-pixel pens.
std::vector<int> DashPattern(TPenStyle style)
{
    // Lengths in pixels, alternating on and off: psDashDot draws 9, skips 6, draws 3, skips 6. An
    // empty pattern means solid.
    switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

void ApplyPenMode(QPainter &p, TPenMode mode)
{
    switch (mode) {
    case pmXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case pmNot: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case pmMerge: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case pmMask: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case pmNotCopy: p.setCompositionMode(QPainter::RasterOp_NotSource); break;
    // pmCopy and every other mode not listed paint with plain source-over; pmBlack and pmWhite get
    // their colour from PenQColor instead.
    default: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
}

QColor PenQColor(const TPen &pen)
{
    if (pen.Mode() == pmBlack)
        return Qt::black;
    if (pen.Mode() == pmWhite)
        return Qt::white;
    return QtColor(pen.Color());
}

} // namespace

// ---------------------------------------------------------------- life

TCanvas::TCanvas(QImage *target) : target_(target) { Init(); }

TCanvas::TCanvas(QPainter *painter) : painter_(painter) { Init(); }

TCanvas::TCanvas() { Init(); }

TCanvas::~TCanvas() = default;

void TCanvas::Init()
{
    // Each hook clears only its own validity bit, so the next drawing call rebuilds just that
    // object.
    pen_.OnChange = [this](TObject *) { ObjectChanged(csPenValid); };
    brush_.OnChange = [this](TObject *) { ObjectChanged(csBrushValid); };
    font_.OnChange = [this](TObject *) { ObjectChanged(csFontValid); };
    state_.textColor = ColorToRGB(font_.Color());
}

void TCanvas::ObjectChanged(unsigned flag)
{
    valid_ &= ~flag;
    // Metrics and advances depend on the font, so the scaled font is dropped as well.
    if (flag == csFontValid)
        scaled_.reset();
}

void TCanvas::Refresh()
{
    // Forces the font, pen and brush to be rebuilt at the next use.
    valid_ = 0;
    scaled_.reset();
}

void TCanvas::RequiredState(unsigned flags)
{
    // Only the missing bits are rebuilt, in the order font, pen, brush.
    const unsigned need = flags & ~valid_;
    if (need & csFontValid) {
        CreateFont();
        valid_ |= csFontValid;
    }
    if (need & csPenValid) {
        CreatePen();
        valid_ |= csPenValid;
    }
    if (need & csBrushValid) {
        CreateBrush();
        valid_ |= csBrushValid;
    }
}

// Nothing to prepare; drawing reads pen_ directly.
void TCanvas::CreatePen() {}

void TCanvas::CreateBrush()
{
    // Rebuilding the brush overwrites any background colour and mode set earlier by SetBkColor or
    // SetBkMode.
    SetBkColor(ColorToRGB(brush_.Color()));
    SetBkMode(brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT);
}

// Rebuilding the font overwrites a text colour set by SetTextColor in the same way.
void TCanvas::CreateFont() { SetTextColor(ColorToRGB(font_.Color())); }

const TScaledFont &TCanvas::Scaled()
{
    if (!scaled_) {
        // A height of 0 is replaced by -12 on a copy, so font_ itself keeps 0. The result is kept
        // until the font changes or Refresh.
        if (font_.Height() == 0) {
            TFont f(font_);
            f.SetHeight(-12);
            scaled_ = TFontProvider::Instance().Scaled(f);
        } else {
            scaled_ = TFontProvider::Instance().Scaled(font_);
        }
    }
    return *scaled_;
}

// ---------------------------------------------------------------- mapping

double TCanvas::ScaleX() const
{
    // Device pixels per logical unit. The fixed modes assume 96 pixels per inch: MM_LOMETRIC units
    // of 0.1 mm give 96/254, and MM_LOENGLISH units of 0.01 inch give 0.96.
    switch (state_.mapMode) {
    case MM_LOMETRIC: return 96.0 / 254.0;
    case MM_HIMETRIC: return 96.0 / 2540.0;
    case MM_LOENGLISH: return 0.96;
    case MM_HIENGLISH: return 0.096;
    case MM_TWIPS: return 96.0 / 1440.0;
    case MM_ANISOTROPIC:
        // SetWindowExtEx refuses zero extents, so the division has a nonzero divisor from any
        // extent it stored.
        return static_cast<double>(state_.viewportExt.cx) / state_.windowExt.cx;
    case MM_ISOTROPIC: {
        const double sx = static_cast<double>(state_.viewportExt.cx) / state_.windowExt.cx;
        const double sy = static_cast<double>(state_.viewportExt.cy) / state_.windowExt.cy;
        // Isotropic units are square: both axes take the smaller magnitude and keep their own
        // sign. Worked example: a 200x100 viewport over a 100x100 window gives 2 and 1, so both
        // scales become 1.
        return std::copysign(std::min(std::fabs(sx), std::fabs(sy)), sx);
    }
    default: return 1.0;
    }
}

double TCanvas::ScaleY() const
{
    switch (state_.mapMode) {
    case MM_LOMETRIC: case MM_HIMETRIC: case MM_LOENGLISH: case MM_HIENGLISH: case MM_TWIPS:
        // In the fixed modes y grows upward, hence the negation.
        return -ScaleX();
    case MM_ANISOTROPIC:
        return static_cast<double>(state_.viewportExt.cy) / state_.windowExt.cy;
    case MM_ISOTROPIC: {
        const double sx = static_cast<double>(state_.viewportExt.cx) / state_.windowExt.cx;
        const double sy = static_cast<double>(state_.viewportExt.cy) / state_.windowExt.cy;
        return std::copysign(std::min(std::fabs(sx), std::fabs(sy)), sy);
    }
    default: return 1.0;
    }
}

// Worked example: window origin 100, viewport origin 0 and scale 1 map logical x 150 to device 50.
double TCanvas::MapX(double x) const { return (x - state_.windowOrg.X) * ScaleX() + state_.viewportOrg.X; }
double TCanvas::MapY(double y) const { return (y - state_.windowOrg.Y) * ScaleY() + state_.viewportOrg.Y; }

TPoint TCanvas::LPtoDP(TPoint p) const { return {RoundHalfUp(MapX(p.X)), RoundHalfUp(MapY(p.Y))}; }

TPoint TCanvas::DPtoLP(TPoint p) const
{
    // Inverts MapX and MapY, then rounds.
    return {RoundHalfUp((p.X - state_.viewportOrg.X) / ScaleX() + state_.windowOrg.X),
            RoundHalfUp((p.Y - state_.viewportOrg.Y) / ScaleY() + state_.windowOrg.Y)};
}

QRect TCanvas::DeviceRect(const TRect &r) const
{
    const TPoint a = LPtoDP({r.Left, r.Top}), b = LPtoDP({r.Right, r.Bottom});
    // The corners are ordered after mapping, so a flipped axis (y up in the metric modes) still
    // gives a positive rectangle. Width is rr - l, so the right and bottom edges are exclusive.
    const int l = std::min(a.X, b.X), rr = std::max(a.X, b.X), t = std::min(a.Y, b.Y), bb = std::max(a.Y, b.Y);
    return QRect(l, t, rr - l, bb - t);
}

TSize TCanvas::DeviceSize() const
{
    // A caller's painter with a device takes precedence over the image.
    if (painter_ && painter_->device())
        return {painter_->device()->width(), painter_->device()->height()};
    if (!target_ || target_->isNull())
        return {};
    return {target_->width(), target_->height()};
}

void TCanvas::SetMapMode(int mode)
{
    // Values outside the known modes are ignored.
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
        state_.mapMode = mode;
}

void TCanvas::SetWindowExtEx(int cx, int cy)
{
    if (cx != 0 && cy != 0)
        state_.windowExt = {cx, cy};
}

void TCanvas::SetWindowOrgEx(int x, int y) { state_.windowOrg = {x, y}; }

void TCanvas::SetViewportExtEx(int cx, int cy)
{
    if (cx != 0 && cy != 0)
        state_.viewportExt = {cx, cy};
}

void TCanvas::SetViewportOrgEx(int x, int y) { state_.viewportOrg = {x, y}; }

void TCanvas::SetBkMode(int mode)
{
    // Other values are ignored.
    if (mode == TRANSPARENT || mode == OPAQUE)
        state_.bkMode = mode;
}

void TCanvas::SetBkColor(TColor color) { state_.bkColor = color; }
void TCanvas::SetTextAlign(unsigned align) { state_.textAlign = align; }
void TCanvas::SetTextColor(TColor color) { state_.textColor = color; }
void TCanvas::SetStretchBltMode(int mode) { state_.stretchMode = mode; }

// ---------------------------------------------------------------- clipping and state

void TCanvas::IntersectClipRect(const TRect &r)
{
    const QRegion dev(DeviceRect(r));
    // No clip means the whole device, so the first intersection is just the rectangle.
    state_.clip = state_.clip ? state_.clip->intersected(dev) : dev;
}

void TCanvas::ExcludeClipRect(const TRect &r)
{
    QRegion base;
    if (state_.clip) {
        base = *state_.clip;
    } else {
        const TSize s = DeviceSize();
        // With no clip the whole device is the start. When its size is unknown, a square reaching
        // ±2^28 stands in for it, so the subtraction still leaves everything else drawable.
        base = (s.cx > 0 && s.cy > 0) ? QRegion(0, 0, s.cx, s.cy)
                                      : QRegion(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
    }
    state_.clip = base.subtracted(QRegion(DeviceRect(r)));
}

void TCanvas::SelectClipRect(const TRect *r)
{
    // A null rectangle removes the clip altogether.
    if (!r)
        state_.clip.reset();
    else
        state_.clip = QRegion(DeviceRect(*r));
}

TRect TCanvas::ClipRect() const
{
    QRect dev;
    // Only the bounding box is returned, so holes cut by ExcludeClipRect do not show. The box is
    // mapped back to logical units and its corners ordered.
    if (state_.clip)
        dev = state_.clip->boundingRect();
    else
        dev = QRect(0, 0, DeviceSize().cx, DeviceSize().cy);
    const TPoint a = DPtoLP({dev.left(), dev.top()});
    const TPoint b = DPtoLP({dev.left() + dev.width(), dev.top() + dev.height()});
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

int TCanvas::SaveDC()
{
    saved_.push_back(state_);
    savedPen_.push_back(penPos_);
    // Returns the new depth, 1 after the first save.
    return static_cast<int>(saved_.size());
}

bool TCanvas::RestoreDC(int level)
{
    const int n = static_cast<int>(saved_.size());
    // A positive level counts from the bottom (1 is the first save) and a negative one from the
    // top (-1 is the latest); 0 fails. Restoring drops that level and every later one: with three
    // saves, RestoreDC(2) leaves one.
    const int index = level < 0 ? n + level : level - 1;
    if (index < 0 || index >= n)
        return false;
    state_ = saved_[static_cast<size_t>(index)];
    penPos_ = savedPen_[static_cast<size_t>(index)];
    saved_.resize(static_cast<size_t>(index));
    savedPen_.resize(static_cast<size_t>(index));
    return true;
}

// ---------------------------------------------------------------- painting helpers

TCanvas::PaintScope::PaintScope(const TCanvas &canvas)
{
    if (canvas.painter_) {
        p_ = canvas.painter_;
        // An inactive painter leaves the scope inactive, and every drawing call then skips its
        // painting.
        if (!p_->isActive())
            return;
        // save() lets the destructor undo the clip and the modes the drawing changes; the canvas
        // clip is intersected with the caller's own clip.
        p_->save();
        external_ = true;
        if (canvas.state_.clip)
            p_->setClipRegion(*canvas.state_.clip, Qt::IntersectClip);
    } else {
        p_ = &own_;
        // The own painter is begun on the image here and ends with the scope, when the QPainter
        // member is destroyed.
        if (!canvas.target_ || canvas.target_->isNull() || !own_.begin(canvas.target_))
            return;
        if (canvas.state_.clip)
            own_.setClipRegion(*canvas.state_.clip);
    }
    // Antialiasing off, so shapes cover whole pixels.
    p_->setRenderHint(QPainter::Antialiasing, false);
    active_ = true;
}

TCanvas::PaintScope::~PaintScope()
{
    if (external_)
        p_->restore();
}

int TCanvas::DevicePenWidth() const
{
    // The logical width scaled by the x scale, at least 1 pixel and at most 16384. Worked example:
    // width 10 in MM_LOMETRIC is 10 × 0.378 = 3.78, rounded to 4.
    return std::clamp(RoundHalfUp(pen_.Width() * std::fabs(ScaleX())), 1, 1 << 14);
}

void TCanvas::StrokeLine(QPainter &p, int x1, int y1, int x2, int y2, bool lastPixel)
{
    if (pen_.Style() == psClear || pen_.Mode() == pmNop)
        return;
    ApplyPenMode(p, pen_.Mode());
    const QColor color = PenQColor(pen_);
    const int w = DevicePenWidth();
    // Wide pens are stroked by Qt as solid lines with round caps and joins.
    if (w > 1) {
        p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(x1, y1, x2, y2);
        return;
    }
    if (p.worldTransform().type() > QTransform::TxTranslate) {
        // A caller's painter that scales (a printer page, say) has no pixel
        // grid of ours to step along: let it stroke the line.
        Qt::PenStyle style = Qt::SolidLine;
        switch (pen_.Style()) {
        case psDash: style = Qt::DashLine; break;
        case psDot: style = Qt::DotLine; break;
        case psDashDot: style = Qt::DashDotLine; break;
        case psDashDotDot: style = Qt::DashDotDotLine; break;
        default: break;
        }
        // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the transform.
        p.setPen(QPen(color, 0, style, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawLine(x1, y1, x2, y2);
        return;
    }
    // Only the part on the surface is stepped through, so a line across a
    // wild coordinate costs no more than one across the image. The surface is
    // where the painter reaches, which a caller's moved painter shifts.
    const QRect surface = Reachable(p);
    if (surface.isEmpty())
        return;
    // The box is the surface widened by one pixel on each side.
    const int left = surface.left() - 1, top = surface.top() - 1;
    const int right = surface.right() + 1, bottom = surface.bottom() + 1;
    const auto outside = [&](int x, int y) { return x < left || y < top || x > right || y > bottom; };
    if (outside(x1, y1) || outside(x2, y2)) {
        double ax = x1, ay = y1, bx = x2, by = y2;
        // When ClipSegment leaves nothing inside the box, nothing is drawn.
        if (!ClipSegment(ax, ay, bx, by, left, top, right, bottom))
            return;
        if (outside(x2, y2))
            lastPixel = true;  // the end lies off the surface anyway
        x1 = RoundHalfUp(ax);
        y1 = RoundHalfUp(ay);
        x2 = RoundHalfUp(bx);
        y2 = RoundHalfUp(by);
    }
    const std::vector<int> dash = DashPattern(pen_.Style());
    std::vector<QPoint> on, off;
    // Bresenham's integer stepping: err holds dx + dy with dy negative, and each step moves x, y
    // or both by one.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy, x = x1, y = y1;
    size_t seg = 0;
    int inSeg = 0;
    for (;;) {
        const bool end = x == x2 && y == y2;
        // Without lastPixel the end point is left out, so segments joined end to start do not
        // paint their shared point twice, which matters under XOR.
        if (end && !lastPixel)
            break;
        // The pattern position decides whether a pixel goes to the on or the off list; it is
        // counted in pixels and starts afresh on every call.
        if (dash.empty() || seg % 2 == 0)
            on.emplace_back(x, y);
        else
            off.emplace_back(x, y);
        if (!dash.empty() && ++inSeg >= dash[seg]) {
            inSeg = 0;
            seg = (seg + 1) % dash.size();
        }
        if (end)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 0));
    // Under the pen's mode, on pixels take the pen colour; off pixels take the background colour
    // only in opaque mode and are left untouched when transparent.
    if (!on.empty())
        p.drawPoints(on.data(), static_cast<int>(on.size()));
    if (!off.empty() && state_.bkMode == OPAQUE) {
        p.setPen(QPen(QtColor(ColorToRGB(state_.bkColor)), 0));
        p.drawPoints(off.data(), static_cast<int>(off.size()));
    }
}

namespace {

// The painter brush for polygon and ellipse interiors.
QBrush ShapeBrush(const TBrush &brush)
{
    if (brush.Style() == bsClear)
        return Qt::NoBrush;
    // A pattern image takes precedence over the hatch styles.
    if (brush.HasPattern())
        return QBrush(brush.Pattern());
    const QColor color = QColor::fromRgb(ToQRgb(ColorToRGB(brush.Color())));
    switch (brush.Style()) {
    case bsHorizontal: return QBrush(color, Qt::HorPattern);
    case bsVertical: return QBrush(color, Qt::VerPattern);
    case bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case bsCross: return QBrush(color, Qt::CrossPattern);
    case bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    // bsSolid and any other style fill with the plain colour.
    default: return QBrush(color);
    }
}

} // namespace

void TCanvas::FillShapeBrush(QPainter &p, const QRect &dev)
{
    if (dev.isEmpty() || brush_.Style() == bsClear)
        return;
    // The raster op a stroke may have left on the painter is reset, so the fill overpaints.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Brush origin at device 0,0, so hatches line up across separate fills.
    p.setBrushOrigin(0, 0);
    // Hatch gaps show the background colour in opaque mode.
    if (!brush_.HasPattern() && brush_.Style() != bsSolid && state_.bkMode == OPAQUE)
        p.fillRect(dev, QtColor(ColorToRGB(state_.bkColor)));
    p.fillRect(dev, ShapeBrush(brush_));
}

// ---------------------------------------------------------------- lines and shapes

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y)
{
    // The brush is made valid for the background colour used in dash gaps; the pen position moves
    // below even when nothing could be painted.
    RequiredState(csPenValid | csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (scope) {
        const TPoint a = LPtoDP(penPos_), b = LPtoDP({x, y});
        StrokeLine(p, a.X, a.Y, b.X, b.Y, false);
    }
    penPos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    RequiredState(csPenValid | csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (!scope)
        return;
    const QRect dev = DeviceRect({x1, y1, x2, y2});
    if (pen_.Style() == psClear) {
        // With no outline, the fill stops one pixel short on the right and bottom.
        FillShapeBrush(p, dev.adjusted(0, 0, -1, -1));
        return;
    }
    const int w = DevicePenWidth();
    const int l = dev.left(), t = dev.top(), r = dev.left() + dev.width(), b = dev.top() + dev.height();
    // Outer and inner edges of the outline band.
    int ol, ot, orr, ob;
    // Inside-frame and one-pixel outlines stay within the rectangle.
    if (pen_.Style() == psInsideFrame || w == 1) {
        ol = l; ot = t; orr = r; ob = b;
    } else {
        // Wider pens are centred on the outermost pixels. Worked example: l = 10, r = 20 and w = 3
        // give a band from x 9 to 20 inclusive.
        ol = l - w / 2; ot = t - w / 2; orr = r - 1 - w / 2 + w; ob = b - 1 - w / 2 + w;
    }
    // The inner edges lie w inside the outer ones, and the brush fills only that interior: x 12 to
    // 17 in the example.
    const int il = ol + w, it = ot + w, ir = orr - w, ib = ob - w;
    FillShapeBrush(p, QRect(il, it, ir - il, ib - it));
    if (pen_.Mode() == pmNop)
        return;
    // A styled one-pixel outline is drawn as four strokes, each including its end pixel, so the
    // pattern reaches the corners.
    if (w == 1 && pen_.Style() != psSolid && pen_.Style() != psInsideFrame) {
        StrokeLine(p, l, t, r - 1, t, true);
        StrokeLine(p, r - 1, t, r - 1, b - 1, true);
        StrokeLine(p, r - 1, b - 1, l, b - 1, true);
        StrokeLine(p, l, b - 1, l, t, true);
        return;
    }
    ApplyPenMode(p, pen_.Mode());
    const QColor color = PenQColor(pen_);
    // Solid outlines fill the outer box minus the interior; when the pen is too wide to leave an
    // interior, the whole box is filled.
    QRegion band(ol, ot, orr - ol, ob - ot);
    if (ir > il && ib > it)
        band -= QRegion(il, it, ir - il, ib - it);
    for (const QRect &part : band)
        p.fillRect(part, color);
}

void TCanvas::FillRect(const TRect &r)
{
    RequiredState(csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    // The full device rectangle is filled, with right and bottom exclusive.
    if (scope)
        FillShapeBrush(p, DeviceRect(r));
}

void TCanvas::FrameRect(const TRect &r)
{
    RequiredState(csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (!scope || brush_.Style() == bsClear)
        return;
    const QRect dev = DeviceRect(r);
    if (dev.isEmpty())
        return;
    // The frame is one logical unit thick on each axis and at least one pixel, and it is painted
    // with the brush, not the pen. A rectangle no wider or taller than two frames is filled whole.
    const int w = std::max(1, RoundHalfUp(std::fabs(ScaleX()))), h = std::max(1, RoundHalfUp(std::fabs(ScaleY())));
    QRegion band(dev);
    if (dev.width() > 2 * w && dev.height() > 2 * h)
        band -= QRegion(dev.adjusted(w, h, -w, -h));
    for (const QRect &part : band)
        FillShapeBrush(p, part);
}

void TCanvas::Polygon(const TPoint *points, int count)
{
    RequiredState(csPenValid | csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (count < 2 || !points || !scope)
        return;
    QPolygon poly;
    for (int i = 0; i < count; ++i) {
        const TPoint d = LPtoDP(points[i]);
        poly << QPoint(d.X, d.Y);
    }
    p.setBrushOrigin(0, 0);
    p.setBrush(ShapeBrush(brush_));
    if (brush_.Style() != bsClear) {
        p.setPen(Qt::NoPen);
        // The interior is filled first, without a pen, using the odd-even rule, so overlapping
        // parts of a self-crossing polygon stay empty.
        p.drawPolygon(poly, Qt::OddEvenFill);
    }
    if (pen_.Style() == psClear || pen_.Mode() == pmNop)
        return;
    for (int i = 0; i < count; ++i) {
        // The modulo closes the outline from the last point back to the first.
        const QPoint a = poly[i], b = poly[(i + 1) % count];
        StrokeLine(p, a.x(), a.y(), b.x(), b.y(), false);
    }
}

void TCanvas::Polyline(const TPoint *points, int count)
{
    RequiredState(csPenValid | csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (count < 2 || !points || !scope)
        return;
    // No closing edge is drawn, and each segment leaves out its end pixel, the last point
    // included.
    for (int i = 0; i + 1 < count; ++i) {
        const TPoint a = LPtoDP(points[i]), b = LPtoDP(points[i + 1]);
        StrokeLine(p, a.X, a.Y, b.X, b.Y, false);
    }
}

bool TCanvas::BeginCurvedShape(PaintScope &scope, const TRect &r, QRect &box)
{
    if (!scope)
        return false;
    QPainter &p = scope.Painter();
    const QRect dev = DeviceRect(r);
    // A rectangle that maps to under one pixel either way draws nothing.
    if (dev.width() < 1 || dev.height() < 1)
        return false;
    p.setBrushOrigin(0, 0);
    p.setBrush(ShapeBrush(brush_));
    if (pen_.Style() == psClear || pen_.Mode() == pmNop) {
        p.setPen(Qt::NoPen);
    } else {
        ApplyPenMode(p, pen_.Mode());
        const int w = DevicePenWidth();
        // A one-pixel pen becomes Qt's cosmetic width 0.
        p.setPen(QPen(PenQColor(pen_), w > 1 ? w : 0));
    }
    // Qt strokes a box of width w - 1 across w pixels, and fills it one pixel
    // short without a pen: the platform's extents both ways.
    box = QRect(dev.left(), dev.top(), dev.width() - 1, dev.height() - 1);
    return true;
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    RequiredState(csPenValid | csBrushValid);
    PaintScope scope(*this);
    QRect box;
    if (BeginCurvedShape(scope, {x1, y1, x2, y2}, box))
        scope.Painter().drawEllipse(box);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH)
{
    RequiredState(csPenValid | csBrushValid);
    PaintScope scope(*this);
    QRect box;
    if (BeginCurvedShape(scope, {x1, y1, x2, y2}, box))
        scope.Painter().drawRoundedRect(box, std::fabs(cornerW * ScaleX()) / 2, std::fabs(cornerH * ScaleY()) / 2);
}

// ---------------------------------------------------------------- text

const TTextMetric &TCanvas::TextMetrics()
{
    RequiredState(csFontValid);
    return Scaled().Metrics();
}

std::vector<int> TCanvas::TextAdvances(const String &text)
{
    RequiredState(csFontValid);
    return Scaled().Advances(text);
}

int TCanvas::TextWidth(const String &text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const String &text) { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(const String &text)
{
    RequiredState(csFontValid);
    const TScaledFont &f = Scaled();
    // The height is the font's cell height whatever the text contains.
    return {f.TextWidth(text), f.Metrics().tmHeight};
}

void TCanvas::TextOut(int x, int y, const String &text)
{
    RequiredState(csFontValid | csBrushValid);
    // The advances are computed once here and passed on, then used again to move the pen position
    // past the text.
    const std::vector<int> dx = Scaled().Advances(text);
    ExtTextOut(x, y, 0, nullptr, text, dx.empty() ? nullptr : dx.data());
    MoveTo(AdvancedBy(x, TotalAdvance(dx)), y);
}

void TCanvas::TextRect(const TRect &r, int x, int y, const String &text)
{
    RequiredState(csFontValid | csBrushValid);
    // Always clipped to r; r is filled with the background colour unless the brush is clear.
    unsigned options = ETO_CLIPPED;
    if (brush_.Style() != bsClear)
        options |= ETO_OPAQUE;
    const std::vector<int> dx = Scaled().Advances(text);
    ExtTextOut(x, y, options, &r, text, dx.empty() ? nullptr : dx.data());
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect *rect, const String &text, const int *dx)
{
    RequiredState(csFontValid | csBrushValid);
    const TScaledFont &font = Scaled();
    const TTextMetric &tm = font.Metrics();
    // The advance list has one entry per UTF-16 unit, the second unit of a surrogate pair
    // included; a caller's dx must hold units.size() entries.
    const std::u16string units = Utf8ToUtf16(text);
    std::vector<int> adv;
    if (dx)
        adv.assign(dx, dx + units.size());
    else
        adv = font.Advances(text);
    const int width = TotalAdvance(adv);

    const unsigned align = state_.textAlign;
    int px = x, py = y;
    // TA_UPDATECP takes the pen position instead of x and y.
    if (align & TA_UPDATECP) {
        px = penPos_.X;
        py = penPos_.Y;
    }
    const unsigned h = align & TA_CENTER;
    // Right-aligned text ends at px, and centred text straddles it.
    const int startX = h == TA_CENTER ? AdvancedBy(px, -(width / 2)) : h == TA_RIGHT ? AdvancedBy(px, -width) : px;
    const unsigned v = align & TA_BASELINE;
    // With baseline alignment the baseline lies on py, so the cell top is py minus the ascent.
    const int top = v == TA_BASELINE ? py - tm.tmAscent : v == TA_BOTTOM ? py - tm.tmHeight : py;
    // The pen position moves past the text for left alignment and back to its start for right
    // alignment; centred text leaves it. This happens before the scope opens, so it moves even
    // when nothing is painted.
    if (align & TA_UPDATECP) {
        if (h == TA_RIGHT)
            penPos_.X = AdvancedBy(px, -width);
        else if (h != TA_CENTER)
            penPos_.X = AdvancedBy(px, width);
    }

    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (!scope)
        return;
    const QColor bk = QtColor(ColorToRGB(state_.bkColor));
    QRect devRect;
    if (rect)
        devRect = DeviceRect(*rect);
    // Both options act only when a rectangle is given: ETO_OPAQUE fills it with the background
    // colour, and ETO_CLIPPED narrows the clip to it.
    if ((options & ETO_OPAQUE) && rect)
        p.fillRect(devRect, bk);
    if ((options & ETO_CLIPPED) && rect)
        p.setClipRect(devRect, Qt::IntersectClip);
    if (font_.Orientation() != 0) {
        // Escapement turns the whole line, cell and strokes about the
        // reference point, counter-clockwise on screen.
        const QPointF ref(MapX(px), MapY(py));
        p.translate(ref);
        p.rotate(-(font_.Orientation() / 10.0)); // negated as a double: INT_MIN has no int negation
        p.translate(-ref);
    }
    // Opaque background mode without ETO_OPAQUE fills only the text cell.
    if (!(options & ETO_OPAQUE) && state_.bkMode == OPAQUE && width > 0)
        p.fillRect(DeviceRect({startX, top, AdvancedBy(startX, width), top + tm.tmHeight}), bk);

    const QColor fg = QtColor(ColorToRGB(state_.textColor));
    const double baseline = MapY(top + tm.tmAscent);
    if (!units.empty() && font.Valid()) {
        // The em size in logical units times the y scale gives the pixel size for the raw font.
        const double px_size = font.EmSize() * std::fabs(ScaleY());
        // Glyphs below a tenth of a pixel show nothing; above 8192 pixels they
        // only come from damaged data and would cost the rasteriser dearly.
        QRawFont *rawp = px_size > 0.1 && px_size < 8192 ? &RawFontFor(font.FacePtr(), px_size) : nullptr;
        if (rawp && rawp->isValid()) {
            QRawFont &raw = *rawp;
            QList<quint32> glyphs;
            QList<QPointF> positions;
            const std::u32string chars = Utf8ToUtf32(text);
            // The pen runs in 64 bits, so summing many advances cannot overflow; each glyph sits
            // at MapX(pen) on the baseline.
            int64_t pen = startX;
            size_t unit = 0;
            for (char32_t c : chars) {
                // Blanks and tabs add no glyph but still move the pen.
                if (c != U' ' && c != U'\t') {
                    glyphs.push_back(font.Face().GlyphIndex(c));
                    positions.push_back(QPointF(MapX(pen), baseline));
                }
                // A code point above U+FFFF uses two entries of the per-unit advance list.
                const size_t units_of_c = c >= 0x10000 ? 2 : 1;
                for (size_t k = 0; k < units_of_c && unit < adv.size(); ++k, ++unit)
                    pen += adv[unit];
            }
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p.setPen(fg);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // The positions are already device coordinates, hence the zero origin.
            p.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    // Underline and strike-out strokes, one logical unit thick at least.
    auto stroke = [&](int offset, int size) {
        // The offset is measured upward from the baseline; the strokes are drawn even when no
        // glyph run is.
        const int yTop = top + tm.tmAscent - offset;
        const QRect r = DeviceRect({startX, yTop, AdvancedBy(startX, width), yTop + size});
        p.fillRect(QRect(r.left(), r.top(), r.width(), std::max(1, r.height())), fg);
    };
    if (font_.Style() & fsUnderline)
        stroke(font.UnderlineOffset(), font.UnderlineSize());
    if (font_.Style() & fsStrikeOut)
        stroke(font.StrikeoutOffset(), font.StrikeoutSize());
}

namespace {

struct TextRun {
    int x;  // offset from the line's start
    std::u32string text;
};

struct TextLine {
    std::vector<TextRun> runs;
    int width = 0;
};

} // namespace

int TCanvas::DrawText(const String &text, TRect &r, unsigned flags)
{
    RequiredState(csPenValid | csBrushValid | csFontValid);
    const TScaledFont &font = Scaled();
    const TTextMetric &tm = font.Metrics();
    // External leading adds to the line height only with DT_EXTERNALLEADING.
    const int lineHeight = tm.tmHeight + ((flags & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    // Tab stops fall every 8 average character widths.
    const int tabWidth = std::max(1, 8 * tm.tmAveCharWidth);

    // Mnemonic prefixes.
    std::u32string chars;
    {
        const std::u32string raw = Utf8ToUtf32(text);
        for (size_t i = 0; i < raw.size(); ++i) {
            // Unless DT_NOPREFIX is set, an "&" is dropped and the character after it kept as it
            // is, so "&&" gives one "&"; a final "&" stays.
            if (!(flags & DT_NOPREFIX) && raw[i] == U'&' && i + 1 < raw.size()) {
                ++i;  // "&&" keeps one "&"; "&x" keeps x
            }
            chars.push_back(raw[i]);
        }
    }
    auto advance = [&](char32_t c) { return font.CharAdvance(c); };

    // Paragraphs.
    std::vector<std::u32string> paragraphs;
    // A single line keeps CR and LF as ordinary characters.
    if (flags & DT_SINGLELINE) {
        paragraphs.push_back(chars);
    } else {
        std::u32string cur;
        for (size_t i = 0; i < chars.size(); ++i) {
            // CR, LF and CRLF each end a paragraph; a trailing line break leaves an empty last
            // paragraph and so an extra line.
            if (chars[i] == U'\r' || chars[i] == U'\n') {
                paragraphs.push_back(cur);
                cur.clear();
                if (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n')
                    ++i;
            } else {
                cur.push_back(chars[i]);
            }
        }
        paragraphs.push_back(cur);
    }

    // Lays out one line: runs split at tabs when tabs are expanded.
    auto layout = [&](const std::u32string &s) {
        TextLine line;
        TextRun run{0, {}};
        // Held inside int however huge the font and long the line.
        constexpr int64_t most = int64_t(1) << 30;
        int64_t x = 0;
        for (char32_t c : s) {
            if (c == U'\t' && (flags & DT_EXPANDTABS)) {
                if (!run.text.empty())
                    line.runs.push_back(run);
                // Jumps to the next stop strictly beyond x: with tabWidth 64, x = 10 goes to 64
                // and x = 64 to 128.
                x = std::min(most, (x / tabWidth + 1) * tabWidth);
                run = TextRun{static_cast<int>(x), {}};
                continue;
            }
            run.text.push_back(c);
            x = std::clamp(x + advance(c), -most, most);
        }
        if (!run.text.empty())
            line.runs.push_back(run);
        line.width = static_cast<int>(x);
        return line;
    };
    auto width = [&](const std::u32string &s) { return layout(s).width; };

    std::vector<TextLine> lines;
    const int maxWidth = r.Right - r.Left;
    for (const auto &para : paragraphs) {
        // No wrapping when word breaking is off, on a single line, or when the paragraph fits.
        if (!(flags & DT_WORDBREAK) || (flags & DT_SINGLELINE) || width(para) <= maxWidth) {
            lines.push_back(layout(para));
            continue;
        }
        // Greedy breaking at blanks; a word wider than the rectangle stays whole.
        size_t pos = 0;
        // Each inner step takes the leading blanks and the next word, and stops once the text from
        // pos would exceed maxWidth. At least one word is always taken, so a word wider than the
        // rectangle stands alone on its line.
        while (pos < para.size()) {
            size_t end = pos, lastFit = std::u32string::npos;
            while (end < para.size()) {
                size_t wordEnd = end;
                while (wordEnd < para.size() && para[wordEnd] == U' ')
                    ++wordEnd;
                while (wordEnd < para.size() && para[wordEnd] != U' ')
                    ++wordEnd;
                if (width(para.substr(pos, wordEnd - pos)) > maxWidth && lastFit != std::u32string::npos)
                    break;
                lastFit = wordEnd;
                end = wordEnd;
            }
            std::u32string piece = para.substr(pos, lastFit - pos);
            // Blanks at the end of a line are dropped, and those starting the next line are
            // skipped below.
            while (!piece.empty() && piece.back() == U' ')
                piece.pop_back();
            lines.push_back(layout(piece));
            pos = lastFit;
            while (pos < para.size() && para[pos] == U' ')
                ++pos;
        }
    }

    int textWidth = 0;
    for (const auto &l : lines)
        textWidth = std::max(textWidth, l.width);
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    int y = r.Top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = r.Top + (r.Bottom - r.Top - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            y = r.Bottom - lineHeight;
    }
    // The distance from r.Top to the bottom of the text, vertical offset included. Worked example:
    // a centred single line of height 20 in a rectangle 100 high starts 40 down and returns 60.
    const int result = (y - r.Top) + textHeight;
    // DT_CALCRECT only measures: r becomes as wide as the widest line and as high as all lines,
    // and the result leaves out the vertical offset.
    if (flags & DT_CALCRECT) {
        r.Right = r.Left + textWidth;
        r.Bottom = r.Top + textHeight;
        return textHeight;
    }

    // Each run is positioned here, so the alignment is forced to left-top for ExtTextOut and
    // restored afterwards.
    const unsigned oldAlign = state_.textAlign;
    if (oldAlign != (TA_LEFT | TA_TOP))
        SetTextAlign(TA_LEFT | TA_TOP);
    unsigned options = (flags & DT_NOCLIP) ? 0u : static_cast<unsigned>(ETO_CLIPPED);
    if (flags & DT_RTLREADING)
        options |= ETO_RTLREADING;
    const TRect clip = r;
    for (const auto &line : lines) {
        int x = r.Left;
        if (flags & DT_CENTER)
            x = r.Left + (maxWidth - line.width) / 2;
        else if (flags & DT_RIGHT)
            x = AdvancedBy(r.Right, -line.width);
        for (const auto &run : line.runs) {
            std::u16string u16;
            std::vector<int> dx;
            for (char32_t c : run.text) {
                // One advance per UTF-16 unit, with 0 for the second half of a pair, as ExtTextOut
                // expects; each run starts at its tab offset.
                dx.push_back(advance(c));
                if (c >= 0x10000) {
                    dx.push_back(0);
                    u16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    u16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    u16.push_back(static_cast<char16_t>(c));
                }
            }
            ExtTextOut(AdvancedBy(x, run.x), y, options, (flags & DT_NOCLIP) ? nullptr : &clip, Utf16ToUtf8(u16), dx.data());
        }
        y += lineHeight;
    }
    if (oldAlign != (TA_LEFT | TA_TOP))
        SetTextAlign(oldAlign);
    return result;
}

// ---------------------------------------------------------------- pictures and pixels

void TCanvas::GradientFillRect(const TRect &r, TColor start, TColor stop, bool vertical)
{
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (!scope)
        return;
    const QRect dev = DeviceRect(r);
    // n is the number of one-pixel bands across the whole rectangle.
    const int n = vertical ? dev.height() : dev.width();
    if (dev.isEmpty() || n <= 0)
        return;
    // Only the bands the painter reaches are filled, so a huge rectangle
    // costs no more than the surface; their colours follow the whole one.
    const QRect part = dev.intersected(Reachable(p));
    if (part.isEmpty())
        return;
    // Band indices are taken relative to the whole rectangle, so a partly visible gradient keeps
    // the colours it has in full.
    const int first = vertical ? part.top() - dev.top() : part.left() - dev.left();
    const int last = first + (vertical ? part.height() : part.width());
    const TColor a = ColorToRGB(start), b = ColorToRGB(stop);
    for (int i = first; i < last; ++i) {
        // Channel by channel, band i gets start + (stop - start) × i / n in 64 bits. Worked
        // example: from 0 to 255 with n = 4 the bands get 0, 63, 127 and 191.
        auto mix = [&](int ca, int cb) { return static_cast<int>(ca + int64_t(cb - ca) * i / n); };
        const QColor c(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
        if (vertical)
            p.fillRect(QRect(part.left(), dev.top() + i, part.width(), 1), c);
        else
            p.fillRect(QRect(dev.left() + i, part.top(), 1, part.height()), c);
    }
}

void TCanvas::Draw(int x, int y, const TGraphic &graphic)
{
    if (graphic.Empty())
        return;
    // Drawn at its natural size.
    StretchDraw(Bounds(x, y, graphic.Width(), graphic.Height()), graphic);
}

void TCanvas::StretchDraw(const TRect &r, const TGraphic &graphic)
{
    if (graphic.Empty())
        return;
    // The graphic draws itself back through this canvas.
    graphic.Draw(*this, r);
}

void TCanvas::StretchDrawImage(const TRect &dest, const QImage &image, const TRect &source, TColor transparentColor)
{
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (image.isNull() || !scope)
        return;
    const QRect d = DeviceRect(dest);
    // The source rectangle is in image pixels and is not mapped.
    const QRect s(source.Left, source.Top, source.Width(), source.Height());
    if (d.isEmpty() || s.isEmpty())
        return;
    // Smooth scaling only in HALFTONE stretch mode.
    p.setRenderHint(QPainter::SmoothPixmapTransform, state_.stretchMode == HALFTONE);
    // Only a copy of the source part is changed: pixels whose RGB matches the key get alpha 0. An
    // image that already has alpha is drawn as it is.
    if (transparentColor != clNone && !image.hasAlphaChannel()) {
        QImage masked = image.copy(s).convertToFormat(QImage::Format_ARGB32);
        const QRgb key = ToQRgb(ColorToRGB(transparentColor)) & 0xFFFFFF;
        for (int y = 0; y < masked.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
        p.drawImage(d, masked);
        return;
    }
    p.drawImage(d, image, s);
}

TColor TCanvas::Pixel(int x, int y)
{
    // Reads only from an image target; a painter-only canvas and points off the image give
    // CLR_INVALID. The clip does not apply to reading.
    if (!target_ || target_->isNull())
        return CLR_INVALID;
    const TPoint d = LPtoDP({x, y});
    if (!target_->valid(d.X, d.Y))
        return CLR_INVALID;
    return FromQRgb(target_->pixel(d.X, d.Y));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    // Through a painter the scope applies the clip; on an image the pixel is written directly, so
    // the clip is checked by hand and the pen mode is not used.
    if (painter_) {
        PaintScope scope(*this);
        if (scope) {
            const TPoint d = LPtoDP({x, y});
            scope.Painter().setPen(QPen(QtColor(ColorToRGB(color)), 0));
            scope.Painter().drawPoint(d.X, d.Y);
        }
        return;
    }
    if (!target_ || target_->isNull())
        return;
    const TPoint d = LPtoDP({x, y});
    if (!target_->valid(d.X, d.Y) || (state_.clip && !state_.clip->contains(QPoint(d.X, d.Y))))
        return;
    target_->setPixel(d.X, d.Y, ToQRgb(ColorToRGB(color)));
}

void TCanvas::CopyRect(const TRect &dest, TCanvas &source, const TRect &srcRect)
{
    // The brush is made valid for cmPatCopy.
    RequiredState(csBrushValid);
    PaintScope scope(*this);
    QPainter &p = scope.Painter();
    if (!scope)
        return;
    const QRect d = DeviceRect(dest);
    if (d.isEmpty())
        return;
    auto fill = [&](QColor c) { p.fillRect(d, c); };
    // The modes that need no source end here; cmDstInvert inverts the destination, so the black
    // fill colour plays no part.
    switch (copyMode_) {
    case cmBlackness: fill(Qt::black); return;
    case cmWhiteness: fill(Qt::white); return;
    case cmPatCopy: FillShapeBrush(p, d); return;
    case cmDstInvert:
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        fill(Qt::black);
        return;
    default: break;
    }
    // The source must be a canvas with an image.
    if (!source.target_ || source.target_->isNull())
        return;
    // The source rectangle is mapped by the source canvas's own mapping.
    const QRect s = source.DeviceRect(srcRect);
    if (s.isEmpty())
        return;
    // A rectangle given right-to-left or bottom-to-top mirrors the copy, as
    // a stretch copy with a negative extent does; flipped on both sides
    // cancels out.
    const bool flipX = (dest.Right < dest.Left) != (srcRect.Right < srcRect.Left);
    const bool flipY = (dest.Bottom < dest.Top) != (srcRect.Bottom < srcRect.Top);
    // Only the source part is copied, made 32-bit and mirrored as needed; drawImage then stretches
    // it to d.
    const QImage part = source.target_->copy(s).convertToFormat(QImage::Format_RGB32).mirrored(flipX, flipY);
    switch (copyMode_) {
    case cmSrcAnd: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case cmSrcPaint: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case cmSrcInvert: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case cmNotSrcCopy: p.setCompositionMode(QPainter::RasterOp_NotSource); break;
    case cmMergePaint: p.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination); break;
    case cmSrcErase: p.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination); break;
    case cmNotSrcErase: p.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination); break;
    // A plain copy replaces the destination pixels, alpha included.
    default: p.setCompositionMode(QPainter::CompositionMode_Source); break;
    }
    p.drawImage(d, part);
}

} // namespace plat
