/*
 * Checks the widget kit and the small drawing controls by building real widgets and reading back
 * their text, colours, sizes and pixels. The resource root, the caches filled from it, the
 * interface scale and the bound game are shared by the whole process, so a test that changes one
 * of them sets it back or clears it for the tests that follow. Tests that turn on an image or font
 * being present or absent swap in a temporary data folder, which holds the root only for its own
 * lifetime.
 */
#include "zz_paths.h"
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/game.h"
#include "media/res.h"
#include "ui/colour_swatch.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/portrait_picture.h"
#include "ui/shield_rect.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

Goods goods(std::initializer_list<std::pair<const char*, double>> kv) {
    Goods g;
    for (const auto& [k, v] : kv)
        g.set(k, v);
    return g;
}

// A packaged-data folder of our own, with the interface images a test asks for.
struct DataFolder {
    fs::path dir;
    // The root in force when the folder was made. Folders can therefore be used inside a test that
    // has already changed the root, and hand that one back.
    std::string old_root;
    // The process id in the name keeps test programs running side by side out of each other's
    // files. The old root is read in the initialiser list, before the body replaces it.
    explicit DataFolder(const char* name)
        : dir(fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()))),
          old_root(Res::root()) {
        // A run that ended early may have left a folder of the same name, and its images would
        // make a "missing image" test fail.
        fs::remove_all(dir);
        fs::create_directories(dir / "art" / "ui");
        fs::create_directories(dir / "art" / "icons");
        // The root changes before the caches are emptied; anything still cached was loaded from
        // the previous root and would hide this folder's contents.
        Res::set_root(dir.string());
        K::reset_caches();
    }
    // Goes back in the same order, root and then caches, so nothing loaded from this folder
    // outlives it.
    ~DataFolder() {
        Res::set_root(old_root);
        K::reset_caches();
        fs::remove_all(dir);
    }
    // Without `drawn` the whole picture takes the fill. With it the picture is transparent except
    // for that rectangle, which gives the crop and tint tests a known drawn area.
    void image(const std::string& rel, QSize size, QColor fill, QRect drawn = {}) const {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(drawn.isNull() ? fill : QColor(Qt::transparent));
        // The inner block ends the painter before the image is saved.
        if (!drawn.isNull()) {
            QPainter p(&img);
            p.fillRect(drawn, fill);
        }
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // as failed but runs on.
        ASSERT_TRUE(img.save(QString::fromStdString((dir / rel).string())));
    }
};

} // namespace

TEST(Kit, WindowHasItsPartsAndACloseButtonOnlyWithACallback) {
    Window plain = K::window("The Chronicle", 500);
    ASSERT_TRUE(plain.root && plain.panel && plain.body && plain.footer && plain.title);
    EXPECT_EQ(plain.close, nullptr);
    EXPECT_EQ(plain.title->text(), "The Chronicle");
    // Dimmed: the dimming rectangle, then the centring container holding the frame.
    const auto kids = plain.root->children();
    // Qt stacks sibling widgets in child order, so the dimming rectangle has to come first to lie
    // behind the frame.
    ASSERT_GE(kids.size(), 2);
    EXPECT_TRUE(qobject_cast<DimRect*>(kids[0]));
    auto* centre = qobject_cast<CentreBox*>(kids[1]);
    ASSERT_TRUE(centre);
    EXPECT_EQ(plain.panel->parentWidget(), centre);
    // The footer sits beside the body inside the panel, so emptying the body does not take the
    // footer with it.
    EXPECT_TRUE(plain.body->isAncestorOf(plain.footer) == false);
    EXPECT_TRUE(plain.panel->isAncestorOf(plain.body));
    EXPECT_TRUE(plain.panel->isAncestorOf(plain.footer));
    // Searches the whole tree, because a null `close` alone would not rule out a button that was
    // made and not reported.
    EXPECT_TRUE(plain.root->findChildren<KButton*>().isEmpty());
    delete plain.root;

    int closed = 0;
    Window w = K::window(
        "Settings", 400, [&closed] { ++closed; }, false);
    ASSERT_TRUE(w.close);
    EXPECT_EQ(w.close->toolTip(), "Close");
    EXPECT_TRUE(qobject_cast<CentreBox*>(w.root->children().value(0))); // no dimming when not dimmed
    w.close->click();
    EXPECT_EQ(closed, 1);

    // On a host the frame is centred and at least as wide as asked.
    QWidget host;
    host.resize(1200, 800);
    // The host takes ownership here and frees the window at the end of the test, so there is no
    // delete for it. Changing the parent also hides a widget, hence the explicit show.
    w.root->setParent(&host);
    w.root->show();
    host.show();
    // Let the opening fade and pop finish.
    QElapsedTimer t;
    t.start();
    // Animations advance only while events are processed, so the loop keeps pumping them instead
    // of sleeping.
    while (t.elapsed() < 350)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The fade must take its effect off once finished, not leave it at full opacity.
    EXPECT_EQ(w.root->graphicsEffect(), nullptr);
    EXPECT_EQ(w.root->size(), host.size());
    // The panel's width includes the margin its shadow is painted in, so that is taken off before
    // comparing with the 400 asked for.
    const QMargins ins = w.panel->shadow_insets();
    EXPECT_GE(w.panel->width() - ins.left() - ins.right(), 400);
    // Half of the 1200 pixel host is 600; the tolerance allows for whole-pixel rounding.
    EXPECT_NEAR(w.panel->geometry().center().x(), 600, 2);
}

TEST(Kit, CantPayMarksAndUnmarksWithoutLosingTheButtonsOwnLook) {
    KButton* b = K::button("Build");
    b->setToolTip("Raise a farm");
    // An empty shortage means the price can be paid. On a button that was never marked it must
    // change nothing.
    K::cant_pay(b, "");
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(b->toolTip(), "Raise a farm");

    // Marks twice on purpose. If the second call took the marked look for the button's own, the
    // "You are short of" tooltip would be what comes back when the mark is lifted.
    for (int i = 0; i < 2; ++i) {
        K::cant_pay(b, "20 gold", "Or wait for the harvest.");
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), "You are short of 20 gold.\nOr wait for the harvest.");
        EXPECT_EQ(b->color(KButton::NORMAL), K::C_BAD_L);
    }
    // Enabled by hand first, so the check at the end shows that lifting the mark does not disable
    // the button again.
    b->setEnabled(true);
    for (int i = 0; i < 2; ++i)
        K::cant_pay(b, "");
    EXPECT_EQ(b->toolTip(), "Raise a farm");
    // Marking set colours of its own; lifting it must remove them from all five slots, not merely
    // overwrite them with other values.
    for (int s = 0; s < 5; ++s)
        EXPECT_FALSE(b->has_color(KButton::Slot(s)));
    EXPECT_TRUE(b->isEnabled());

    KButton* own = K::button("Raze");
    // A colour set before the marking has to come back, while the normal slot, which had none,
    // must end up with none.
    own->set_color(KButton::HOVER, QColor("#ff0000"));
    K::cant_pay(own, "5 iron");
    K::cant_pay(own, "");
    EXPECT_EQ(own->color(KButton::HOVER), QColor("#ff0000"));
    EXPECT_FALSE(own->has_color(KButton::NORMAL));
    delete b;
    delete own;
}

TEST(Kit, CantPayGoldReadsTheCurrentLordsTreasury) {
    Game g;
    Faction f;
    // With 30 gold in the purse, a price of 50 is short by 20 and a price of 25 is covered, which
    // lifts the mark and restores the empty tooltip.
    Purse::of(f.res).gold() = 30;
    g.F.insert_or_assign("player", f);
    K::bind(&g);
    KButton* b = K::button("Hire");
    K::cant_pay_gold(b, 50);
    EXPECT_EQ(b->toolTip(), "You are short of 20 gold.");
    K::cant_pay_gold(b, 25);
    EXPECT_EQ(b->toolTip(), "");
    // The game lives on this test's stack, so the kit must let go of it before it is destroyed.
    K::bind(nullptr);
    delete b;
}

TEST(Kit, ShortOfAndCostRows) {
    // Half a wood is missing (20.5 against 20) and is told as 1, so a real shortage does not read
    // as zero.
    EXPECT_EQ(K::short_of(goods({{"gold", 50}, {"wood", 20.5}}), goods({{"gold", 30}, {"wood", 20}})),
              "20 gold, 1 wood");
    // A lack of 0.0005 counts as paid, which keeps small fractions from blocking a purchase.
    EXPECT_EQ(K::short_of(goods({{"gold", 50}}), goods({{"gold", 49.9995}})), "");
    // Iron was set first yet food is named first: the list does not follow the order of setting.
    // Goods absent from the purse count as zero.
    EXPECT_EQ(K::short_of(goods({{"iron", 3}, {"food", 1}}), Goods{}), "1 food, 3 iron");

    auto amounts = [](Box* row) {
        std::vector<std::pair<QString, QColor>> out;
        // Labels are found in child order, so the pairs line up with the goods as the row shows
        // them.
        for (QLabel* l : row->findChildren<QLabel*>())
            out.emplace_back(l->text(), l->palette().color(QPalette::WindowText));
        return out;
    };
    // 12.9 is cut to 12, and stone at zero gets no label, which leaves two amounts. With no purse
    // given, nothing is marked as short.
    Box* row = K::cost_row(goods({{"gold", 12.9}, {"stone", 0}, {"coal", 4}}));
    const auto all_ink = amounts(row);
    ASSERT_EQ(all_ink.size(), 2u);
    EXPECT_EQ(all_ink[0].first, "12");
    EXPECT_EQ(all_ink[1].first, "4");
    EXPECT_EQ(all_ink[0].second, K::C_INK);
    delete row;

    // Gold lacks 0.0005 and stays in ink by the same tolerance as the shortage text; coal has 3 of
    // 4 and is marked.
    row = K::cost_row(goods({{"gold", 12}, {"coal", 4}}), goods({{"gold", 11.9995}, {"coal", 3}}));
    const auto marked = amounts(row);
    EXPECT_EQ(marked[0].second, K::C_INK);
    EXPECT_EQ(marked[1].second, K::C_BAD);
    delete row;

    Box* box = K::price_box("Costs", goods({{"wood", 10}}), goods({{"wood", 4}}));
    bool said = false;
    for (QLabel* l : box->findChildren<QLabel*>())
        said |= l->text() == "You are short of 6 wood.";
    EXPECT_TRUE(said);
    delete box;
}

TEST(Kit, FmtRate) {
    // 0.04 on either side of zero loses its sign along with its value. 1.5 and 3 keep one decimal,
    // while 12.7 is cut toward zero, to 12 and not 13, for gains and losses alike.
    const std::pair<double, const char*> cases[] = {{0.04, "0/min"},  {-0.04, "0/min"},  {1.5, "+1.5/min"},
                                                    {-3, "-3.0/min"}, {12.7, "+12/min"}, {-12.7, "-12/min"}};
    for (const auto& [v, want] : cases)
        EXPECT_EQ(K::fmt_rate(v), want) << v;
}

TEST(Kit, RichTextMarkupIsEscapedAndConverted) {
    // Angle brackets in the text must be escaped without touching the tags made from the square
    // ones, or the markup would show as plain text.
    EXPECT_EQ(K::bbcode_to_html("[b]Kent[/b] <falls> [color=#9c2418]now[/color]"),
              "<b>Kent</b> &lt;falls&gt; <span style=\"color:#9c2418\">now</span>");
}

TEST(Kit, ThemeIsCompleteWithoutImagesAndUsesImagesWhenThere) {
    {
        DataFolder none("zz_kit_no_images");
        const QString theme = K::build_theme();
        // The brace after each selector demands a rule for exactly that selector;
        // "QPushButton:hover {" does not satisfy the search for "QPushButton {".
        for (const char* sel :
             {"QPushButton", "QPushButton:hover", "QPushButton:pressed", "QPushButton:disabled", "QLineEdit",
              "QToolTip", "QProgressBar::chunk", "QScrollBar::handle:vertical", "QSlider::groove:horizontal",
              "QSlider::handle:horizontal", "QTabBar::tab:selected", "QCheckBox", "QMenu"})
            EXPECT_TRUE(theme.contains(QString(sel) + " {")) << sel;
        EXPECT_FALSE(theme.contains("border-image: url"));
        // A button box of a missing image is the parchment fallback.
        const StyleBox red = K::btn_sb("btn_red");
        EXPECT_EQ(red.kind, StyleBox::Kind::Flat);
        EXPECT_EQ(red.bg, K::C_PARCH);
        EXPECT_EQ(K::accent_button("Go", {}, 0, K::C_GOOD)->property("accent").toString(), "flat");
    }
    {
        DataFolder some("zz_kit_images");
        for (const char* n : {"btn_wood", "btn_wood_hover", "btn_wood_pressed", "btn_wood_disabled",
                              "btn_green", "btn_green_hover", "btn_green_pressed", "knob"})
            some.image(std::string("art/ui/") + n + ".png", QSize(32, 32), QColor("#806040"));
        const QString theme = K::build_theme();
        // The four elevens are the border slices: the outer 11 pixels on each side frame the
        // button and the middle stretches.
        EXPECT_TRUE(theme.contains("btn_wood.png\") 11 11 11 11 stretch"));
        EXPECT_TRUE(theme.contains("knob.png"));
        EXPECT_EQ(K::btn_sb("btn_wood").kind, StyleBox::Kind::Slice);
        KButton* go = K::accent_button("Go", {}, 0, K::C_GOOD);
        EXPECT_EQ(go->property("accent").toString(), "btn_green");
        // Parchment stays flat even in a folder that has button images.
        KButton* parch = K::accent_button("Go", {}, 0, K::C_PARCH);
        EXPECT_EQ(parch->property("accent").toString(), "flat");
        delete go;
        delete parch;
        // Both sizes are fetched before either is checked, so a cache keyed by name alone would
        // hand out the same picture twice and fail.
        const auto k26 = K::sized_tex("knob", 26), k18 = K::sized_tex("knob", 18);
        ASSERT_TRUE(k26 && k18);
        EXPECT_EQ(k26->size(), QSize(26, 26));
        EXPECT_EQ(k18->size(), QSize(18, 18));
    }
}

TEST(Kit, FontKinds) {
    const std::string old = Res::root();
    Res::set_root(ZZ_SOURCE_DIR);
    K::reset_caches();
    // An unknown kind such as "?" must give the body font.
    const auto deco = K::font("deco"), black = K::font("black"), body = K::font("body"), other = K::font("?");
    ASSERT_TRUE(deco && body && other); // the fonts are packaged in the source tree
    EXPECT_EQ(deco->family(), black->family());
    EXPECT_EQ(other->family(), body->family());
    EXPECT_TRUE(body->family().contains("Garamond"));
    EXPECT_TRUE(K::font("head")->family().contains("Cinzel"));
    {
        DataFolder empty("zz_kit_no_fonts");
        EXPECT_FALSE(K::font("body"));
        EXPECT_GT(K::font_px("body", 19).pixelSize(), 0); // the platform's font stands in
    }
    // The inner folder emptied the caches as it ended, and nothing has been loaded since, so
    // putting the root back is enough.
    Res::set_root(old);
}

TEST(Kit, SmallButtonStudsOnlyWhenTheCloseImageExists) {
    KButton* plain = K::small_button("X");
    EXPECT_EQ(plain->findChild<QLabel*>("Stud"), nullptr);
    delete plain;
    DataFolder some("zz_kit_studs");
    some.image("art/ui/btn_close.png", QSize(40, 40), QColor("#aa3322"));
    KButton* big = K::small_button("X", {}, 34);
    // A side of 10 is raised to 24, whereas 34 is kept as asked.
    KButton* small = K::small_button("x", {}, 10);
    EXPECT_NE(big->findChild<QLabel*>("Stud"), nullptr);
    EXPECT_EQ(big->size(), QSize(34, 34));
    EXPECT_EQ(small->size(), QSize(24, 24));
    delete big;
    delete small;
}

TEST(Kit, ClearRemovesEveryChildAtOnce) {
    Box* col = K::vbox();
    col->add(K::label("a"));
    col->add(K::button("b"));
    // A stretch is a layout item without a widget, so removing child widgets alone would leave the
    // count above zero.
    col->box()->addStretch(1);
    K::clear(col);
    EXPECT_EQ(col->box()->count(), 0);
    EXPECT_TRUE(col->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    // Runs any deletions still queued, so that removed widgets do not linger into later tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete col;
}

TEST(Kit, UnitPortraitFallsBackToUngradedImagesThenToDrawing) {
    // The suffix changes between tiers 3 and 4 and between 12 and 13, and stays at "_g4" however
    // high the tier goes.
    const std::pair<int, const char*> grades[] = {{1, ""},     {3, ""},     {4, "_g1"}, {9, "_g2"},
                                                  {12, "_g3"}, {13, "_g4"}, {40, "_g4"}};
    for (const auto& [tier, want] : grades)
        EXPECT_EQ(K::grade_suffix(tier), want) << tier;

    QWidget* drawn = K::unit_portrait("knight", QSize(64, 64), Qt::red, Qt::blue, 5);
    EXPECT_EQ(drawn->objectName(), "DrawnPortrait");
    delete drawn;

    DataFolder some("zz_kit_portraits");
    // Neither file has a grade suffix, so a tier 5 archer has to fall back to the plain picture
    // and its mask.
    some.image("art/icons/u_archer.png", QSize(16, 16), QColor("#808080"));
    some.image("art/icons/u_archer_m.png", QSize(16, 16), QColor("#ff0000"));
    QWidget* card = K::unit_portrait("archer", QSize(64, 64), QColor("#b3121f"), QColor("#1e3f8c"), 5);
    auto* pic = card->findChild<PortraitPicture*>();
    ASSERT_TRUE(pic);
    // The card was built with a red first colour and the base picture is an even grey, so more
    // green than red proves that the shown picture was made anew.
    pic->set_colors(QColor("#2d7a3a"), QColor("#1e3f8c"));
    const QColor c = pic->shown().pixelColor(8, 8);
    EXPECT_GT(c.green(), c.red()); // the masked part takes the first colour
    delete card;
}

TEST(DrawingControls, IconNamesResolve) {
    // Some names are aliases for an image key; a name without an alias passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {{"coins", "gold"},
                                                         {"keep", "b_keep"},
                                                         {"tower", "b_towers"},
                                                         {"worker", "worker"},
                                                         {"gear", "settings"},
                                                         {"market", "b_market"},
                                                         {"unknown_thing", "unknown_thing"}};
    for (const auto& [name, key] : cases)
        EXPECT_EQ(IconRect::key_for(name), key) << name;
}

TEST(DrawingControls, IconCropIsTheDrawnAreaOrTheWhole) {
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    EXPECT_EQ(IconRect::fit_of_image(img), QRectF(0, 0, 100, 100));
    img.setPixelColor(50, 50, Qt::black);
    EXPECT_EQ(IconRect::fit_of_image(img), QRectF(0, 0, 100, 100)); // 1 by 1 is too small
    img.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, before the image is read.
    QPainter(&img).fillRect(QRect(20, 30, 40, 20), Qt::black);
    const QRectF fit = IconRect::fit_of_image(img);
    // The crop is a square on the longer side, 40, plus four per cent: 41.6. Its centre is that of
    // the drawn area, (20 + 20, 30 + 10).
    EXPECT_NEAR(fit.width(), 41.6, 1e-9);
    EXPECT_NEAR(fit.height(), 41.6, 1e-9);
    EXPECT_NEAR(fit.center().x(), 40.0, 1e-9);
    EXPECT_NEAR(fit.center().y(), 40.0, 1e-9);
}

TEST(DrawingControls, AMissingIconIsDrawnAndAColouredTintGildsAnImage) {
    IconRect missing("no_such_icon", 32);
    EXPECT_FALSE(missing.has_texture());
    missing.resize(32, 32);
    const QImage shot = missing.grab().toImage();
    EXPECT_GT(shot.pixelColor(16, 16).alpha(), 0);

    DataFolder some("zz_icons");
    some.image("art/icons/gold.png", QSize(32, 32), QColor("#ffffff"), QRect(8, 8, 16, 16));
    // "coins" resolves to the gold image, so this also covers the alias on the way to a file.
    IconRect coins("coins", 64, QColor("#2d7a3a"));
    ASSERT_TRUE(coins.has_texture());
    coins.resize(64, 64);
    const QImage gilt = coins.grab().toImage();
    EXPECT_GT(gilt.pixelColor(2, 32).alpha(), 0);          // the disc reaches the edge
    EXPECT_EQ(gilt.pixelColor(32, 32), QColor(Qt::white)); // the icon is white on it
}

TEST(DrawingControls, ShieldKeepsItsProportionsCentred) {
    // The width is 0.86 of the height: 86 of 100, leaving 7 on each side. A view only 40 wide
    // limits the shield instead, and 40 / 0.86 gives 46.51 in height.
    EXPECT_EQ(ShieldRect::shield_in(QSizeF(100, 100)), QRectF(7, 0, 86, 100));
    const QRectF narrow = ShieldRect::shield_in(QSizeF(40, 100));
    EXPECT_DOUBLE_EQ(narrow.width(), 40);
    EXPECT_NEAR(narrow.height(), 46.51, 0.01);
    EXPECT_NEAR(narrow.center().y(), 50, 1e-9);
}

// A swatch made while a window was laid out smaller keeps its disc whole once the interface's
// scale is put back: the disc fills its middle and leaves its corners.
TEST(DrawingControls, AColourSwatchIsDrawnToTheSizeItWasMadeAt) {
    const double kit = K::scale();
    for (const double made : {0.8, 1.0, 1.6}) {
        K::set_scale(made);
        ColourSwatch s(QColor("#b3121f"), 26);
        // Gives 3.2, 2.56 and 1.6 for the three cases, so the scale at drawing time is never below
        // the one the swatch was made at.
        K::set_scale(1.6 * 1.6 / made); // the scale when it is drawn
        const QImage img = s.grab().toImage();
        const int w = img.width(), h = img.height();
        EXPECT_EQ(img.pixelColor(w / 2, h / 2), QColor("#b3121f")) << made;
        // The rim reaches near the right edge, but the disc's fill stops short of it.
        EXPECT_NE(img.pixelColor(w - 2, h / 2), QColor("#b3121f")) << made;
        // A disc drawn at the larger scale would spill its fill over this point.
        EXPECT_NE(img.pixelColor(w / 2, h - 2), QColor("#b3121f")) << made;
    }
    K::set_scale(kit);
}
