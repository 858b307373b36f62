#pragma once
// TestRunner: the scripted run mode, a developer harness started by the user argument `test`.
// It builds a scene or a world from the arguments, opens a screen, runs timed simulations,
// prints its findings on the standard output, saves a screenshot of the window and quits.
#include <map>
#include <string>
#include <vector>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "app/user_args.h"
#include "core/units.h"

namespace zz {

class Main;
struct BattleSetup;

class TestRunner : public QObject {
    Q_OBJECT
public:
    explicit TestRunner(QObject* parent = nullptr) : QObject(parent) {}

    // The only entry: acts on the mode, the value of `test`.
    void run(Main* m, const UserArgs& a);
    // Called by the entry scene once a frame.
    void frame();

    int frames = 0;
    int shot_at = 30;
    std::string out = "/tmp/shot.png";
    bool done = false;

    // The whole-number and real values of arguments, "" and absent reading as def.
    int num(const std::string& key, int def) const;
    double real(const std::string& key, double def) const;
    // The world summary: owner:count pairs of settlements, largest first, then armies, carts, offers.
    std::string summary() const;
    // The first argument whose value is out of its range or of the wrong shape, as "key: why";
    // "" when every argument given may be used.
    static std::string bad_arg(const UserArgs& a);
    // A unit list written as kind:number pairs joined by commas; false when an item is no unit
    // kind or no whole number of men from 1 to 1,000,000.
    static bool read_units(const std::string& text, Units& out);
    // The battle times of `bshot`, seconds from 0 to 1,000,000 joined by commas, in order; empty
    // when an item is no such number.
    static std::vector<double> shot_times(const std::string& text);

    std::map<int, QPointF> _snap; // townsfolk positions kept by the folk probe
    long long _snap_t = 0;        // when they were kept, in milliseconds
    double _bend_t = -1;          // seconds since the battle ended, for `bend` (-1: not yet)
    std::string wh;               // the human lord viewed in a local online world
    double _wt = 0;               // seconds since the world was last marked changed for that lord
    std::string skipped;          // where the last fast-forward left the battle, as printed

private:
    void build_game();
    // The value `world`: a local online world of human lords, the first of them viewed.
    bool local_world();
    // The battle of mode "battle", from the seat on the target, with its defences and tiers.
    void battle_setup();
    // Steps the battle scene's battle by fixed steps up to `bskip` seconds, or its end.
    void fast_forward();
    // The battle scene's budget and catch-up set so that slow frames skip no simulation time.
    void no_skipping();
    // The town camera from `yaw`, `dist`, `pitch`, `tx`, `tz`, `tfocus` and `tfront`.
    void town_camera();
    // Mode "clicks": a packaged click script run against the screens.
    void run_clicks();
    void click_step(); // the click script's steps up to the next wait
    std::vector<std::string> click_steps_;
    std::size_t click_at_ = 0;
    // The per-frame probes: the local world's upkeep, `folkcheck`, `castletest`, `blog`, `bshot`
    // and `bend`. True when the screenshot is due this frame.
    bool probes();
    void folk_probe();
    void castle_probe();
    bool battle_log();
    double frame_dt();
    // A made-up report of the player storming the second town of the seat's region, replayed.
    void replay_storm();
    // The update corner and version window in one face, from an updater set up for the picture.
    void show_update_face();
    // The value `town`: a settlement's 3D model or castle, shot offscreen.
    void shoot_town();
    void shoot_battle();
    void siege_options(BattleSetup& s);
    void press_due(QWidget* scene, double t);
    void after_game_shown();
    // With `attack` (a town, or "auto" for the nearest computer lord's town in reach, walled
    // first) the game is played through its windows: a march there (`share` "half" or "all" of the
    // seat's men), "Take Command!" and a siege fought with clicks in the battle scene; then a march
    // on `quick` (a town, "auto" or "no") whose battle is ended with "Finish Quickly". Lines
    // starting "play3d:" tell each step, pictures go to <out>_<step>.png, and the run exits 0 only
    // when every check held. `bfast` (frames the scene runs ahead each tick, 4) and `playsec`
    // (the time allowed, 240) steer it. The script lives in its own file.
    void play_battles();
    void enter_views();
    int gs_waits_ = 0;
    // The value of `dlg`: a window opened on the game screen.
    void open_dialog(const std::string& which, const std::string& sel);
    // The sample of `dlg=letters`: a greeting answered warmly, a tribute asked, a tournament, a
    // request for food and a piece of news, each from the first lord of another nature.
    void stage_letters();
    std::string second_of_region() const;
    std::string first_site_of_region() const;
    // An outlaw camp near the player's towns and the find nearest the seat, for their views.
    void wilds_scene();
    // The n nearest free settlements become the player's; with `march`, an attack on one further off.
    void own_nearest(const std::string& seat, int n, bool march);
    // With `online=N`: the world becomes an online world of N human lords, the first played.
    bool online_world();
    // The windows of an online world by the value of `dlg`; false for any other value.
    bool world_dialog(const std::string& which);
    void run_offline();
    // The value `online_play`: a scripted run in the online world at the argument `online`.
    void online_play();
    void run_sim();
    // Plays on for secs seconds, printing the resident memory and the processor time taken every
    // `every` seconds, then quits; with `play`, a scripted player works the map meanwhile and
    // leaves it at rest for the last two reports.
    void soak(int secs, int every, bool play);
    // One step of the soak's player (the n-th): the map zoomed, panned, centred and clicked
    // about the realm, armies marched and carts sent between the player's settlements.
    void soak_play(int n);
    void shoot();
    void print_probes() const;
    // Ends the run; after a refusal the exit status is 2 whatever the code asked.
    void quit(int code = 0);
    // Prints what the run mode could not do; with stop the run ends at once, else it goes on and
    // ends with exit status 2.
    void refuse(const std::string& line, bool stop = true);
    bool refused_ = false;

    QPointer<Main> main_;
    UserArgs args_;
    long long last_frame_ms_ = -1;
    bool fought_ = false; // a battle or a replay was started in the battle scene
    std::string mode_;
    std::string scene_sel_;    // what the wilds scene selects when `sel` is not given
    std::string scene_center_; // where the wilds scene centres the map when nothing is selected
};

} // namespace zz
