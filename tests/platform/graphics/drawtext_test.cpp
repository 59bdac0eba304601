// DrawText layout, observed through a canvas subclass that records the
// ExtTextOut calls it ends up in (the way the metafile recorder sees them).
#include "platform/core/Text.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace plat;

namespace {

// One recorded ExtTextOut call: where it was drawn, its option bits, whether a rectangle pointer
// was passed and a copy of that rectangle (an empty TRect when none), the text, and the advances
// copied out of the caller's array.
struct Output {
    int x, y;
    unsigned options;
    bool hasRect;
    TRect rect;
    String text;
    // Holds one advance per UTF-16 unit of the text, because that is how many the recorder copies;
    // empty when the caller passed no array.
    std::vector<int> dx;
};

// Intercepts ExtTextOut and SetTextAlign, records their arguments, then forwards to TCanvas so
// drawing and the canvas's own state carry on as they would without the recorder.
class RecordingCanvas : public TCanvas {
public:
    RecordingCanvas()
    {
        // A fixed font on every recording canvas, so widths and heights a test measures come from
        // the same font that DrawText lays out with.
        Font().SetName("Calibri");
        Font().SetHeight(-16);
    }
    void ExtTextOut(int x, int y, unsigned options, const TRect *rect, const String &text, const int *dx) override
    {
        // The advance array has no length of its own, so its length is taken as the UTF-16 length
        // of the text: "caf\xC3\xA9" is five bytes but four UTF-16 units, so four advances are
        // copied.
        const size_t n = Utf8ToUtf16(text).size();
        // The rectangle and advances are copied by value so the record stays valid after the call
        // returns.
        outputs.push_back({x, y, options, rect != nullptr, rect ? *rect : TRect{}, text,
                           dx ? std::vector<int>(dx, dx + n) : std::vector<int>()});
        // Forwarding keeps the base behaviour, so anything measured or drawn after the call sees
        // the real canvas state.
        TCanvas::ExtTextOut(x, y, options, rect, text, dx);
    }
    void SetTextAlign(unsigned align) override
    {
        // Alignment changes are kept in call order so a test can see DrawText set its own
        // alignment and then put back the previous one.
        aligns.push_back(align);
        TCanvas::SetTextAlign(align);
    }
    std::vector<Output> outputs;
    std::vector<unsigned> aligns;
};

// Total of a line's advances, compared against TextWidth of the same text.
int Sum(const std::vector<int> &v) { return std::accumulate(v.begin(), v.end(), 0); }

} // namespace

TEST(DrawText, WordBreakFillsLinesGreedilyAtBlanks)
{
    RecordingCanvas c;
    // Widths are measured on the same canvas before the layout, so the rectangle below fits
    // exactly the widths DrawText will compute.
    const int wWord = c.TextWidth("aaaa"), wBlank = c.TextWidth(" ");
    const int lh = c.TextHeight("A");
    // Room for exactly two words and two blanks.
    TRect r = Rect(10, 20, 10 + 2 * wWord + 2 * wBlank, 500);
    // The width is 2 words plus 2 blanks: "aaaa aaaa" needs 2 words and 1 blank, and a third word
    // would need 3 words and 2 blanks, so it breaks; "aaaa  aaaa" needs exactly the full width and
    // still fits.
    const int h = c.DrawText("aaaa aaaa aaaa  aaaa\r\naaaa", r, DT_WORDBREAK);
    ASSERT_EQ(c.outputs.size(), 3u);
    EXPECT_EQ(c.outputs[0].text, "aaaa aaaa");   // the blank at the break is dropped
    EXPECT_EQ(c.outputs[1].text, "aaaa  aaaa");  // blanks inside a line stay
    EXPECT_EQ(c.outputs[2].text, "aaaa");        // a new paragraph after CR LF
    for (size_t i = 0; i < c.outputs.size(); ++i) {
        EXPECT_EQ(c.outputs[i].x, 10);
        // Lines stack one line height apart from the rectangle's top: the third line (i = 2) sits
        // at 20 + 2 * lh.
        EXPECT_EQ(c.outputs[i].y, 20 + static_cast<int>(i) * lh);
        EXPECT_EQ(c.outputs[i].options & ETO_CLIPPED, ETO_CLIPPED);
        EXPECT_TRUE(c.outputs[i].hasRect);
        // Every line is clipped to the whole rectangle, not to a strip of its own.
        EXPECT_EQ(c.outputs[i].rect, r);
        EXPECT_EQ(Sum(c.outputs[i].dx), c.TextWidth(c.outputs[i].text));
    }
    // The return value is the height of all lines laid out: three lines give 3 * lh.
    EXPECT_EQ(h, 3 * lh);
}

TEST(DrawText, AWordWiderThanTheRectangleStaysWhole)
{
    RecordingCanvas c;
    // The rectangle is only as wide as "ab", so no word of the text fits.
    TRect r = Rect(0, 0, c.TextWidth("ab"), 100);
    // "abcdef" is not split inside the word; it takes a line of its own and overflows, and "gh"
    // starts the next line.
    c.DrawText("abcdef gh", r, DT_WORDBREAK);
    ASSERT_EQ(c.outputs.size(), 2u);
    EXPECT_EQ(c.outputs[0].text, "abcdef");
    EXPECT_EQ(c.outputs[1].text, "gh");
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing)
{
    RecordingCanvas c;
    const int lh = c.TextHeight("A");
    // The bottom (8) is deliberately too low for the text; with DT_CALCRECT the rectangle is
    // resized instead of clipping.
    TRect r = Rect(5, 7, 5 + c.TextWidth("one two"), 8);
    // Measuring draws nothing, grows the bottom to two lines and keeps left, top and right, since
    // "one two" is the widest line.
    const int h = c.DrawText("one two three", r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_TRUE(c.outputs.empty());
    EXPECT_EQ(h, 2 * lh);
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Top, 7);
    EXPECT_EQ(r.Bottom, 7 + 2 * lh);
    EXPECT_EQ(r.Right, 5 + c.TextWidth("one two"));

    TRect single = Rect(0, 0, 1, 1);
    // A single line grows a 1x1 rectangle to exactly the text's width and one line height.
    c.DrawText("Opslaan", single, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(single, Rect(0, 0, c.TextWidth("Opslaan"), lh));

    // Measuring a vertically centred line gives its height; drawing it gives
    // the offset of its bottom from the top of the rectangle.
    TRect tall = Rect(0, 0, 200, 100);
    // When measuring, vertical centring is ignored: the height is one line and the bottom becomes
    // lh.
    EXPECT_EQ(c.DrawText("Ok", tall, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT), lh);
    EXPECT_EQ(tall.Bottom, lh);
    tall = Rect(0, 0, 200, 100);
    // When drawing, the return is the bottom of the centred line relative to the top: with lh = 20
    // that is (100 - 20) / 2 + 20 = 60; the rectangle itself is left as it was.
    EXPECT_EQ(c.DrawText("Ok", tall, DT_SINGLELINE | DT_VCENTER), (100 - lh) / 2 + lh);
    EXPECT_EQ(tall, Rect(0, 0, 200, 100));
}

TEST(DrawText, AlignmentPlacesEachLine)
{
    struct Case { unsigned flags; int wantX, wantY; };
    RecordingCanvas probe;
    // A probe canvas measures once; each case then draws on a fresh canvas so its outputs hold
    // only that case.
    const int w = probe.TextWidth("Ok"), lh = probe.TextHeight("A");
    // The box is 100 wide and 40 tall: centring "Ok" of width 20 puts x at 100 + 40 = 140.
    const TRect box = Rect(100, 50, 200, 90);
    for (const Case k : {Case{DT_LEFT | DT_SINGLELINE, 100, 50},
                         Case{DT_CENTER | DT_SINGLELINE, 100 + (100 - w) / 2, 50},
                         Case{DT_RIGHT | DT_SINGLELINE, 200 - w, 50},
                         Case{DT_VCENTER | DT_SINGLELINE, 100, 50 + (40 - lh) / 2},
                         Case{DT_BOTTOM | DT_SINGLELINE | DT_RIGHT, 200 - w, 90 - lh},
                         Case{DT_VCENTER, 100, 50}}) {  // vertical centring needs a single line
        // A fresh canvas per case, so outputs[0] is always the line drawn by this case.
        RecordingCanvas c;
        TRect r = box;
        c.DrawText("Ok", r, k.flags);
        SCOPED_TRACE(k.flags);
        ASSERT_EQ(c.outputs.size(), 1u);
        EXPECT_EQ(c.outputs[0].x, k.wantX);
        EXPECT_EQ(c.outputs[0].y, k.wantY);
    }
}

TEST(DrawText, PrefixTabsAndFlagsReachTheOutput)
{
    {
        RecordingCanvas c;
        TRect r = Rect(0, 0, 300, 40);
        // A single "&" before a letter is removed as a prefix marker; "&&" becomes one literal
        // "&".
        c.DrawText("&Opslaan && sluiten", r, DT_SINGLELINE);
        ASSERT_EQ(c.outputs.size(), 1u);
        EXPECT_EQ(c.outputs[0].text, "Opslaan & sluiten");
    }
    {
        RecordingCanvas c;
        TRect r = Rect(0, 0, 300, 40);
        // DT_NOPREFIX keeps the "&"; DT_NOCLIP passes no rectangle and no ETO_CLIPPED;
        // DT_RTLREADING becomes ETO_RTLREADING.
        c.DrawText("&Opslaan", r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_RTLREADING);
        ASSERT_EQ(c.outputs.size(), 1u);
        EXPECT_EQ(c.outputs[0].text, "&Opslaan");
        EXPECT_FALSE(c.outputs[0].hasRect);
        EXPECT_EQ(c.outputs[0].options & ETO_CLIPPED, 0u);
        EXPECT_EQ(c.outputs[0].options & ETO_RTLREADING, ETO_RTLREADING);
    }
    {
        RecordingCanvas c;
        // A tab stop is eight average character widths, counted from the rectangle's left edge.
        const int tab = 8 * c.TextMetrics().tmAveCharWidth;
        TRect r = Rect(10, 0, 1000, 40);
        // Each tab starts a new ExtTextOut call at the next stop, so three pieces give three
        // outputs at 10, 10 + tab and 10 + 2 * tab.
        c.DrawText("a\tbb\tc", r, DT_SINGLELINE | DT_EXPANDTABS);
        ASSERT_EQ(c.outputs.size(), 3u);
        EXPECT_EQ(c.outputs[0].x, 10);
        EXPECT_EQ(c.outputs[1].x, 10 + tab);
        EXPECT_EQ(c.outputs[1].text, "bb");
        EXPECT_EQ(c.outputs[2].x, 10 + 2 * tab);
    }
}

TEST(DrawText, TextAlignmentIsSetForTheLayoutAndRestored)
{
    RecordingCanvas c;
    // A non-default alignment is set and the log cleared, so only the calls DrawText makes remain.
    c.SetTextAlign(TA_BASELINE | TA_RIGHT);
    c.aligns.clear();
    TRect r = Rect(0, 0, 100, 40);
    c.DrawText("x", r, DT_SINGLELINE);
    // DrawText switches to TA_LEFT | TA_TOP for its own layout and then restores the alignment it
    // found.
    EXPECT_EQ(c.aligns, (std::vector<unsigned>{TA_LEFT | TA_TOP, TA_BASELINE | TA_RIGHT}));
    EXPECT_EQ(c.TextAlign(), TA_BASELINE | TA_RIGHT);
}

TEST(TextOutput, TextOutAndTextRectPassAdvancesAndOptions)
{
    RecordingCanvas c;
    // TextOut passes no options and no rectangle, but always passes the advances TextAdvances
    // gives for the text.
    c.TextOut(3, 4, "Scores");
    // With a clear brush, TextRect only clips.
    c.Brush().SetStyle(bsClear);
    c.TextRect(Rect(0, 0, 50, 20), 1, 2, "Ab");
    // Giving the brush a colour after bsClear makes the next TextRect fill its rectangle opaquely,
    // with that colour as the background colour.
    c.Brush().SetColor(clSilver);
    c.TextRect(Rect(0, 0, 50, 20), 1, 2, "Ab");
    ASSERT_EQ(c.outputs.size(), 3u);
    EXPECT_EQ(c.outputs[0].options, 0u);
    EXPECT_FALSE(c.outputs[0].hasRect);
    EXPECT_EQ(c.outputs[0].dx, c.TextAdvances("Scores"));
    EXPECT_EQ(c.outputs[1].options, static_cast<unsigned>(ETO_CLIPPED));
    EXPECT_EQ(c.outputs[2].options, static_cast<unsigned>(ETO_CLIPPED | ETO_OPAQUE));
    EXPECT_EQ(c.outputs[2].rect, Rect(0, 0, 50, 20));
    EXPECT_EQ(c.BkColor(), clSilver);
}

namespace {

// Logs the realisation hooks and the state calls in order.
class RealisingCanvas : public TCanvas {
public:
    // Every realisation hook and state setter appends here in call order, so the log shows which
    // objects were created and in what order.
    std::vector<std::string> log;

protected:
    // Each hook logs before it delegates, so a log entry comes before anything the base does in
    // that hook.
    void CreatePen() override { log.push_back("pen"); TCanvas::CreatePen(); }
    void CreateBrush() override { log.push_back("brush"); TCanvas::CreateBrush(); }
    void CreateFont() override { log.push_back("font"); TCanvas::CreateFont(); }

public:
    // The setters log their argument as a number, so a test can compare the exact values passed.
    void SetBkColor(TColor c) override { log.push_back("bkcolor " + std::to_string(c)); TCanvas::SetBkColor(c); }
    void SetBkMode(int m) override { log.push_back("bkmode " + std::to_string(m)); TCanvas::SetBkMode(m); }
    void SetTextColor(TColor c) override { log.push_back("textcolor " + std::to_string(c)); TCanvas::SetTextColor(c); }
};

} // namespace

TEST(Realisation, ObjectsAreRealisedOnceAfterEachChangeBeforeTheyAreNeeded)
{
    RealisingCanvas c;
    // MoveTo draws nothing, so it creates no pen, brush or font.
    c.MoveTo(0, 0);                 // needs nothing
    EXPECT_TRUE(c.log.empty());
    // The first drawing call creates the pen, then the brush, followed by the background colour
    // and mode that the brush brings along.
    c.LineTo(5, 5);                 // pen and brush
    EXPECT_EQ(c.log, (std::vector<std::string>{"pen", "brush", "bkcolor 16777215", "bkmode 2"}));
    c.log.clear();
    // Nothing changed since the last realisation, so no object is created again.
    c.Rectangle(0, 0, 4, 4);        // nothing changed
    EXPECT_TRUE(c.log.empty());
    c.Brush().SetStyle(bsClear);
    c.Pen().SetColor(clRed);
    // Both brush and pen changed, but FillRect needs only the brush: the pen stays pending, and
    // the clear brush changes the background mode value.
    c.FillRect(Rect(0, 0, 1, 1));   // brush only
    EXPECT_EQ(c.log, (std::vector<std::string>{"brush", "bkcolor 16777215", "bkmode 1"}));
    c.log.clear();
    c.Font().SetColor(clBlue);
    // TextOut creates only the font and sets its colour; the pending pen is still not created.
    c.TextOut(0, 0, "x");           // font (and the pen stays unrealised)
    EXPECT_EQ(c.log, (std::vector<std::string>{"font", "textcolor 16711680"}));
    c.log.clear();
    // The pen that changed earlier is created only now, when a line needs it.
    c.LineTo(1, 1);
    EXPECT_EQ(c.log, (std::vector<std::string>{"pen"}));
    c.log.clear();
    // Refresh makes the canvas create the pen and brush again at their next use.
    c.Refresh();
    c.Ellipse(0, 0, 2, 2);
    EXPECT_EQ(c.log, (std::vector<std::string>{"pen", "brush", "bkcolor 16777215", "bkmode 1"}));
}

TEST(Realisation, EachPictureIsPrecededByItsStretchMode)
{
    // Logs each stretch-mode change and each image drawn, so the order of the two can be checked.
    struct PictureLog : TCanvas {
        std::vector<std::string> log;
        void SetStretchBltMode(int mode) override
        {
            log.push_back("mode " + std::to_string(mode));
            TCanvas::SetStretchBltMode(mode);
        }
        void StretchDrawImage(const TRect &dest, const QImage &image, const TRect &source, TColor key) override
        {
            log.push_back("image " + std::to_string(image.width()) + " -> " + std::to_string(dest.Width()) +
                          " from " + std::to_string(source.Width()));
            TCanvas::StretchDrawImage(dest, image, source, key);
        }
    } c;
    // A 4x2 bitmap and a default-constructed one that has no image.
    TBitmap a(4, 2), empty;
    // Draw at natural size: the destination is as wide as the image (4 -> 4).
    c.Draw(0, 0, a);
    c.StretchDraw(Rect(0, 0, 8, 4), a);
    // The empty bitmap produces no log entries, not even a stretch mode.
    c.Draw(0, 0, empty);  // nothing at all for an empty picture
    // Each image is immediately preceded by its own stretch-mode call, one pair for each drawing.
    EXPECT_EQ(c.log, (std::vector<std::string>{"mode 3", "image 4 -> 4 from 4", "mode 3", "image 4 -> 8 from 4"}));
}
